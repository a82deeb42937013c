#pragma once

#include "Quilletexport.h"
#include "platform/ImageList.h"

#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>

class CArdelGroupButton;
class QRadioButton;


inline constexpr int ARDEL_MAX_COLUMNS = 16;

// Where the group puts its buttons, in the group's coordinates: rows of
// (count + columns - 1) / columns, filled column by column from 8 pixels in,
// below a caption textHeight high (0 for no caption); right to left, the
// columns are mirrored within clientWidth.
QUILLET_EXPORT QList<QRect> ardelButtonRects(int count, int columns, int width, int height, int textHeight, bool rightToLeft,
                              int clientWidth);

// A group box with one image radio button (CArdelGroupButton) per line of
// Items, in 1 to 16 columns; ItemIndex is the checked line, -1 for none.
// A new selection, by the user or by SetItemIndex, emits changed() and clicked().
class QUILLET_EXPORT CArdelRadioGroup : public QGroupBox
{
    Q_OBJECT
    // A form sets the properties in this order: the list before the index into it.
    Q_PROPERTY(int Columns READ GetColumns WRITE SetColumns)
    Q_PROPERTY(QStringList Items READ geItems WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ GetItemIndex WRITE SetItemIndex)
    Q_PROPERTY(bool WordWrap READ GetWordWrap WRITE SetWordWrap)

public:
    explicit CArdelRadioGroup(QWidget *parent = nullptr);
    ~CArdelRadioGroup() override;

    // Not owned; every button is made anew to take it.
    void setImageList(platform::ImageList *imageList);
    platform::ImageList *getImageList() const { return imageList; }

    void addButtons(CArdelGroupButton *button);
    void removeButtons(CArdelGroupButton *button);
    // Null for a negative index; an index at or past the count throws platform::EListError.
    QRadioButton *GetButtons(int index) const;
    int GetButtonCount() const { return int(buttons.size()); }
    void SetButtonCount(int count);

    int GetColumns() const { return columns; }
    // Clamped to 1..16.
    void SetColumns(int value);
    int GetItemIndex() const { return itemIndex; }
    void SetItemIndex(int value);
    QStringList geItems() const { return items; }
    void SetItems(const QStringList &strings);
    bool GetWordWrap() const { return wordWrap; }
    void SetWordWrap(bool value);

    void ArrangeButtons();
    void UpdateButtons();
    void ButtonClick(QObject *sender);
    void ItemsChange();

    // Reading a stored form: `read` sets the properties in any order, with
    // arranging, item changes and index checks held off until it returns.
    virtual void ReadState(const std::function<void()> &read);
    // After reading: arranges the buttons.
    virtual void Loaded();
    virtual bool CanModify() { return true; }

Q_SIGNALS:
    // The selection changed.
    void changed();

protected:
    // The group's window comes into being (at its first showing, or when an
    // index is set): the buttons are brought up to date.
    virtual void CreateWnd();

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void HandleNeeded();
    CArdelGroupButton *button(int index) const;

    QList<CArdelGroupButton *> buttons;
    QStringList items;
    int itemIndex = -1;
    int columns = 1;
    bool reading = false;
    bool updating = false;
    bool wordWrap = false;
    QPointer<platform::ImageList> imageList;
    bool m_windowCreated = false;
    bool m_pressed = false;
};

namespace Cardelradiogroup {
// Puts CArdelRadioGroup on the palette page "Ardel".
QUILLET_EXPORT void Register();
} // namespace Cardelradiogroup
