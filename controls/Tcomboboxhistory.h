#pragma once

#include "Quilletexport.h"
#include "Multipuledit.h"
#include "platform/TextFile.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;

// A combo box that remembers entered texts when the using code asks it to:
// registHistory() moves the current text to the top of the list (most recent
// first, each text once). Shift+Delete forgets every entry, Ctrl+Delete the
// one equal to the current text. The list can be saved to and loaded from a
// text file. With NumOnly set only digits, one full stop and Backspace are typed.
class QUILLET_EXPORT TComboBoxHistory : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool NumOnly READ getNumOnlyFlag WRITE setNumOnlyFlag)
    Q_PROPERTY(Quillet::TMultipulEdit::TImeMode ImeMode READ imeMode WRITE setImeMode)
    Q_PROPERTY(QString ImeName READ imeName WRITE setImeName)

public:
    explicit TComboBoxHistory(QWidget *parent = nullptr);
    ~TComboBoxHistory() override;

    // Records the current text; the edit field keeps its text.
    void registHistory();
    // First entry equal to the text (case-sensitive), or -1.
    int indexOf(const QString &text) const;
    // The history file is folder (a separator added when missing) + fileName.
    // A file that cannot be written throws platform::EFCreateError with the
    // system's reason and leaves any earlier file as it was. The file keeps
    // its mode, and every hard link to it sees the new entries; a file the
    // user may write in a folder they may not is written in place, and a
    // symbolic link stays, the file it names (made when missing) written.
    // Where a folder, a named pipe, a socket or a device has the file's name,
    // it is refused the same way and left as it is.
    void saveToFile(const QString &fileName, const QString &folder);
    // Replaces the entries by the file's lines; a missing file changes nothing,
    // nor does a folder, named pipe, socket or device of that name (none is
    // opened); a file that cannot be read throws platform::EFOpenError.
    void loadFromFile(const QString &fileName, const QString &folder);

    bool getNumOnlyFlag() const { return m_numOnly; }
    void setNumOnlyFlag(bool on) { m_numOnly = on; }

    Quillet::TMultipulEdit::TImeMode imeMode() const { return m_imeMode; }
    void setImeMode(Quillet::TMultipulEdit::TImeMode mode);
    // Kept for the forms that set it; there is no choice of input method by name here.
    QString imeName() const { return m_imeName; }
    void setImeName(const QString &name) { m_imeName = name; }

    // The entries' texts, most recent first.
    QStringList entries() const;

Q_SIGNALS:
    // Every key that goes down, after the Delete rules ran.
    void keyDown(int key, Qt::KeyboardModifiers shift);
    // Every typed character after the NumOnly rule: character 0 when it was refused.
    void keyPressed(QChar key);
    // The focus came to the combo box from elsewhere.
    void entered();

protected:
    virtual void KeyDown(int key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar &key);
    virtual void DoEnter();

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static QString historyPath(const QString &fileName, const QString &folder);
    void replaceEntries(const QStringList &texts);
    void applyImeSettings();
    void typeCharacters(const QString &text);

    bool m_numOnly = false;
    Quillet::TMultipulEdit::TImeMode m_imeMode = Quillet::TMultipulEdit::imDontCare;
    QString m_imeName;
    bool m_entered = false;
    // How the file was written that the entries were last loaded from.
    bool m_loaded = false;
    platform::TextEncoding m_encoding = platform::TextEncoding::Utf8;
    bool m_bom = false;
};

namespace Tcomboboxhistory {
// Puts TComboBoxHistory on the palette page "Ardel".
QUILLET_EXPORT void Register();
} // namespace Tcomboboxhistory
