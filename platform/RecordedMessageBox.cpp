/*
 * Answers message boxes without showing them: show appends one escaped line per box to the record
 * file, then returns the next queued answer code or, once the queue is empty, the flags' default
 * answer.
 */
#include "RecordedMessageBox.h"

#include "StringOps.h"

#include <QFile>

namespace platform {

RecordedMessageBox::RecordedMessageBox(const QString &recordFile, const QList<int> &answers)
    : m_file(recordFile)
    , m_answers(answers)
{
}

int RecordedMessageBox::show(QWidget *, const QString &text, const QString &caption, unsigned flags)
{
    QFile file(m_file);
    // The file is opened anew for each box; if it cannot be opened, only the line is lost and the
    // box is still answered.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((escapeRecordField(caption) + u'\t' + escapeRecordField(text) + u'\t' + QString::number(flags) + u'\n').toUtf8());
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return defaultAnswer(flags);
}

RecordedMessageBox *RecordedMessageBox::fromEnvironment()
{
    const QString file = qEnvironmentVariable("NIMBREL_BOX_RECORD");
    if (file.isEmpty())
        return nullptr;
    QList<int> answers;
    // Empty items are skipped, and a code that is not a number becomes 0, so "6,,x" queues 6 and
    // then 0.
    const QStringList codes = qEnvironmentVariable("NIMBREL_BOX_ANSWERS").split(u',', Qt::SkipEmptyParts);
    for (const QString &code : codes)
        answers.append(strToIntDef(code, 0));
    // Built once, by the first call that finds the variable; later calls return that object with
    // the answers read then.
    static RecordedMessageBox service(file, answers);
    return &service;
}

} // namespace platform
