/*
 * Answers message boxes when there is no screen. show() takes the declining answer of the flags'
 * buttons from declinedAnswer(). It then writes the caption, the text with its line breaks made
 * plain, and that answer to the given device or to standard error, and returns the answer.
 */
#include "ConsoleMessageBox.h"

#include <QIODevice>

#include <cstdio>

namespace platform {

namespace {

// Any answer other than No, Cancel or Abort is reported as OK, which is what declinedAnswer()
// gives when none of those buttons exists.
QString answerName(int answer)
{
    switch (answer) {
    case mb::IDNO:
        return QStringLiteral("No");
    case mb::IDCANCEL:
        return QStringLiteral("Cancel");
    case mb::IDABORT:
        return QStringLiteral("Abort");
    default:
        return QStringLiteral("OK");
    }
}

} // namespace

ConsoleMessageBox::ConsoleMessageBox(QIODevice *out)
    : m_out(out)
{
}

int ConsoleMessageBox::declinedAnswer(unsigned flags)
{
    const QList<int> answers = buttonAnswers(flags);
    for (const int declining : {int(mb::IDNO), int(mb::IDCANCEL), int(mb::IDABORT)}) {
        if (answers.contains(declining))
            return declining;
    }
    return mb::IDOK;
}

int ConsoleMessageBox::show(QWidget *, const QString &text, const QString &caption, unsigned flags)
{
    const int answer = declinedAnswer(flags);
    QString lines = text;
    // CRLF is replaced first so that it becomes one line break, not two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QByteArray report = (caption + u'\n' + lines + QStringLiteral("\n(no display: answered ") + answerName(answer)
                               + QStringLiteral(")\n\n"))
                                  .toUtf8();
    if (m_out) {
        m_out->write(report);
    } else {
        std::fwrite(report.constData(), 1, size_t(report.size()), stderr);
        std::fflush(stderr);
    }
    return answer;
}

} // namespace platform
