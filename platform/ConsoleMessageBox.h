#pragma once

#include "MessageBox.h"

class QIODevice;

namespace platform {

// Message boxes of a program that runs without a screen, where nobody could
// answer them: each box is written to standard error (caption, then text) and
// answered as declined, so that nothing goes ahead without a person.
class ConsoleMessageBox : public MessageBoxService
{
public:
    // Writes to `out`, or to standard error when it is null.
    explicit ConsoleMessageBox(QIODevice *out = nullptr);

    int show(QWidget *owner, const QString &text, const QString &caption, unsigned flags) override;
    bool answersForPerson() const override { return true; }

    // The declining answer of the flags' button set: No where there is one,
    // else Cancel, else Abort, else OK.
    static int declinedAnswer(unsigned flags);

private:
    QIODevice *m_out;
};

} // namespace platform
