#pragma once

#include "MessageBox.h"

#include <QList>
#include <QString>
#include <functional>

namespace platform {

// Message boxes for tests: every box is recorded, and answered from a script
// (first in, first out); with the script used up the default button answers.
class ScriptedMessageBox : public MessageBoxService
{
public:
    struct Record {
        QString text;
        QString caption;
        unsigned flags = 0;
        bool hadOwner = false;
    };

    ScriptedMessageBox();
    ~ScriptedMessageBox() override;

    int show(QWidget *owner, const QString &text, const QString &caption, unsigned flags) override;

    void script(std::initializer_list<int> answers) { m_script.append(answers); }
    void addAnswer(int answer) { m_script.append(answer); }
    // Called while a box is "open", before it answers (to act as the user would meanwhile).
    void onShow(std::function<void(const Record &)> hook) { m_hook = std::move(hook); }

    const QList<Record> &records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    const Record &last() const { return m_records.last(); }
    void clear()
    {
        m_records.clear();
        m_script.clear();
    }

private:
    QList<Record> m_records;
    QList<int> m_script;
    std::function<void(const Record &)> m_hook;
};

} // namespace platform
