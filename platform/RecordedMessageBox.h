#pragma once

#include "MessageBox.h"

#include <QList>
#include <QString>

namespace platform {

// Unattended message boxes for a whole program run: each box is appended to a
// file as one line (caption, text and flags, tab-separated, with CR and LF
// written as \r and \n) and answered from a list of codes, then by its default
// button. Chosen at start-up when NIMBREL_BOX_RECORD names the file;
// NIMBREL_BOX_ANSWERS holds the codes, comma-separated ("6,7").
class RecordedMessageBox : public MessageBoxService
{
public:
    RecordedMessageBox(const QString &recordFile, const QList<int> &answers);

    int show(QWidget *owner, const QString &text, const QString &caption, unsigned flags) override;
    bool answersForPerson() const override { return true; }

    // The service the environment asks for, or nullptr when it asks for none.
    static RecordedMessageBox *fromEnvironment();

private:
    QString m_file;
    QList<int> m_answers;
};

} // namespace platform
