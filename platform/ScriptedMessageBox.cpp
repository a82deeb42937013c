/*
 * Test message box that installs itself through setMessageBoxService while it lives, recording
 * every box and answering from its script.
 */
#include "ScriptedMessageBox.h"

namespace platform {

ScriptedMessageBox::ScriptedMessageBox()
{
    setMessageBoxService(this);
}

ScriptedMessageBox::~ScriptedMessageBox()
{
    // Cleared only while still installed, so a service installed after this one is left in place.
    if (&messageBoxService() == this)
        setMessageBoxService(nullptr);
}

int ScriptedMessageBox::show(QWidget *owner, const QString &text, const QString &caption, unsigned flags)
{
    m_records.append({text, caption, flags, owner != nullptr});
    // The hook runs before an answer is taken, so an answer it adds can answer this very box.
    if (m_hook)
        m_hook(m_records.last());
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    return defaultAnswer(flags);
}

} // namespace platform
