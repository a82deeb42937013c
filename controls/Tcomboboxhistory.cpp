#include "Tcomboboxhistory.h"

#include "Palette.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/IniFile.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr char16_t BACKSPACE = 8;
constexpr char16_t FULL_STOP = u'.';
const QString LINE_END = QStringLiteral("\r\n");

// Changing the item list makes Qt copy an item into the edit field; the
// history's edit field keeps what the user typed, caret and selection included.
class EditFieldKeeper
{
public:
    explicit EditFieldKeeper(QComboBox *box)
        : m_edit(box->lineEdit())
    {
        if (!m_edit)
            return;
        m_text = m_edit->text();
        m_cursor = m_edit->cursorPosition();
        m_selStart = m_edit->selectionStart();
        m_selLength = m_edit->selectedText().size();
    }
    ~EditFieldKeeper()
    {
        if (!m_edit)
            return;
        if (m_edit->text() == m_text && m_edit->cursorPosition() == m_cursor
            && m_edit->selectionStart() == m_selStart && m_edit->selectedText().size() == m_selLength)
            return;
        if (m_edit->text() != m_text)
            m_edit->setText(m_text);
        if (m_selLength > 0 && m_selStart >= 0) {
            const bool caretAtStart = m_cursor == m_selStart;
            m_edit->setSelection(caretAtStart ? m_selStart + m_selLength : m_selStart,
                                 caretAtStart ? -m_selLength : m_selLength);
        } else {
            m_edit->setCursorPosition(m_cursor);
        }
    }
    EditFieldKeeper(const EditFieldKeeper &) = delete;
    EditFieldKeeper &operator=(const EditFieldKeeper &) = delete;

private:
    QLineEdit *m_edit;
    QString m_text;
    int m_cursor = 0;
    int m_selStart = -1;
    int m_selLength = 0;
};

} // namespace

TComboBoxHistory::TComboBoxHistory(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Only the using code records (registHistory); Enter adds nothing by itself.
    setInsertPolicy(QComboBox::NoInsert);
}

TComboBoxHistory::~TComboBoxHistory() = default;

QStringList TComboBoxHistory::entries() const
{
    QStringList texts;
    texts.reserve(count());
    for (int i = 0; i < count(); ++i)
        texts.append(itemText(i));
    return texts;
}

int TComboBoxHistory::indexOf(const QString &text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == text)
            return i;
    return -1;
}

void TComboBoxHistory::registHistory()
{
    const QString text = currentText();
    if (platform::trimControl(text).isEmpty())
        return;
    EditFieldKeeper keep(this);
    const int found = indexOf(text);
    if (found >= 0)
        removeItem(found);
    insertItem(0, text);
    // The list opens on the entry just recorded.
    setCurrentIndex(0);
}

QString TComboBoxHistory::historyPath(const QString &fileName, const QString &folder)
{
    return platform::includeTrailingPathDelimiter(folder) + fileName;
}

void TComboBoxHistory::saveToFile(const QString &fileName, const QString &folder)
{
    QString text;
    for (const QString &entry : entries())
        text += entry + LINE_END;

    // Written back the way the loaded file was written; a list never loaded in
    // the system's code page, UTF-8 here. Where that would not read back the
    // same entries (a character CP932 lacks, a first entry that begins with
    // U+FEFF and would be taken for a mark), UTF-8 with its mark keeps them.
    const QByteArray bytes = m_loaded ? platform::encodeTextRoundTrip(text, m_encoding, m_bom)
                                      : platform::encodeTextRoundTrip(text, platform::TextEncoding::Utf8, false);

    // A failed write keeps the earlier file whole; its mode and hard links stay.
    const QString path = historyPath(fileName, folder);
    QString error;
    if (!platform::writeFileReplacing(path, bytes, &error))
        throw platform::EFCreateError(error);
}

void TComboBoxHistory::loadFromFile(const QString &fileName, const QString &folder)
{
    // Only a regular file is a history file. The reader refuses a named pipe,
    // a socket or a device with an error; the history passes over it, as over
    // a folder, and keeps its entries.
    const QString path = historyPath(fileName, folder);
    if (!platform::regularFileExists(path))
        return;
    bool exists = false;
    const platform::DecodedText decoded = platform::readTextFile(path, &exists);
    if (!exists)
        return;
    replaceEntries(platform::splitLines(decoded.text));
    m_loaded = true;
    m_encoding = decoded.encoding;
    m_bom = decoded.bom;
}

void TComboBoxHistory::replaceEntries(const QStringList &texts)
{
    EditFieldKeeper keep(this);
    clear();
    addItems(texts);
}

void TComboBoxHistory::setImeMode(Quillet::TMultipulEdit::TImeMode mode)
{
    m_imeMode = mode;
    if (hasFocus())
        applyImeSettings();
}

void TComboBoxHistory::applyImeSettings()
{
    Quillet::applyImeMode(this, m_imeMode);
    if (QLineEdit *edit = lineEdit())
        Quillet::applyImeMode(edit, m_imeMode);
}

void TComboBoxHistory::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Delete) {
        if (shift & Qt::ShiftModifier) {
            EditFieldKeeper keep(this);
            clear();
        } else if (shift & Qt::ControlModifier) {
            const int found = indexOf(currentText());
            if (found >= 0) {
                EditFieldKeeper keep(this);
                removeItem(found);
            }
        }
    }
    Q_EMIT keyDown(key, shift);
}

void TComboBoxHistory::KeyPress(QChar &key)
{
    if (m_numOnly) {
        // The whole text counts, selected or not.
        const bool hasFullStop = currentText().contains(QChar(FULL_STOP));
        const char16_t c = key.unicode();
        const bool accepted = (c == FULL_STOP && !hasFullStop) || c == BACKSPACE || (c >= u'0' && c <= u'9');
        if (!accepted)
            key = QChar();
    }
    Q_EMIT keyPressed(key);
}

void TComboBoxHistory::DoEnter()
{
    applyImeSettings();
    Q_EMIT entered();
}

void TComboBoxHistory::keyPressEvent(QKeyEvent *event)
{
    KeyDown(event->key(), event->modifiers());

    // Inside a dialog Escape cancels the dialog, as in the numeric edit: the
    // NumOnly rule would swallow it. Enter already reaches a default button.
    if (event->matches(QKeySequence::Cancel) && Quillet::dialogTakesKey(this, event)) {
        QComboBox::keyPressEvent(event);
        return;
    }

    const QString text = event->text();
    const bool plainText = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Several characters in one event (composed input): each one on its own,
    // as separate character messages would arrive.
    if (plainText && text.size() > 1) {
        typeCharacters(text);
        event->accept();
        return;
    }

    QChar typed;
    const QChar key = Quillet::keyPressCharacter(event, [this](QChar &k) { KeyPress(k); }, &typed);
    if (typed.isNull() || !key.isNull())
        QComboBox::keyPressEvent(event);
}

void TComboBoxHistory::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QComboBox::inputMethodEvent(event);
        return;
    }
    // Committed text goes through the key rules one character at a time.
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    QComboBox::inputMethodEvent(&preeditOnly);
    typeCharacters(commit);
    event->accept();
}

void TComboBoxHistory::typeCharacters(const QString &text)
{
    for (QChar c : text) {
        QChar key = c;
        KeyPress(key);
        QLineEdit *edit = lineEdit();
        if (key.isNull() || !edit)
            continue;
        if (key.unicode() == BACKSPACE)
            edit->backspace();
        else if (key.unicode() >= 0x20)
            edit->insert(QString(key));
    }
}

void TComboBoxHistory::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // Coming back from another window or from the drop-down list is no entering.
    if (m_entered)
        return;
    m_entered = true;
    DoEnter();
}

void TComboBoxHistory::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_entered = false;
}

namespace Tcomboboxhistory {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Ardel"), QStringLiteral("TComboBoxHistory"),
                               [](QWidget *parent) { return new TComboBoxHistory(parent); });
}

} // namespace Tcomboboxhistory
