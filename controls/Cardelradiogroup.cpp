/*
 * Keeps one CArdelGroupButton per item, in item order, in buttons. Item, image-list and word-wrap
 * changes lead to UpdateButtons, which sizes the list, sets captions, checks the button at
 * itemIndex and places every button by ardelButtonRects through ArrangeButtons. A checked button
 * calls ButtonClick, which records the index and emits changed and clicked unless updating is set.
 * reading, set by ReadState, defers that work while a form is read; m_windowCreated holds back the
 * first UpdateButtons until the first show or SetItemIndex.
 */
#include "Cardelradiogroup.h"

#include "Cardelgroupbutton.h"
#include "Palette.h"
#include "platform/Exception.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

QList<QRect> ardelButtonRects(int count, int columns, int width, int height, int textHeight, bool rightToLeft,
                              int clientWidth)
{
    QList<QRect> rects;
    if (count <= 0 || columns <= 0)
        return rects;
    // Rows round up: 5 items in 2 columns give 3 rows, the first column holding items 0 to 2 and
    // the second items 3 and 4.
    const int rows = (count + columns - 1) / columns;
    const int buttonWidth = (width - 10) / columns;
    const int avail = height - textHeight - 5;
    const int buttonHeight = avail / rows;
    // Height 100 with a caption 15 high leaves 80: 3 rows are 26 high, and the 2 spare pixels put
    // 1 above, giving topMargin 17.
    const int topMargin = textHeight + (avail % rows) / 2 + 1;
    rects.reserve(count);
    for (int i = 0; i < count; ++i) {
        int left = (i / rows) * buttonWidth + 8;
        if (rightToLeft)
            left = clientWidth - left - buttonWidth;
        rects.append(QRect(left, (i % rows) * buttonHeight + topMargin, buttonWidth, buttonHeight));
    }
    return rects;
}

CArdelRadioGroup::CArdelRadioGroup(QWidget *parent)
    : QGroupBox(parent)
{
}

CArdelRadioGroup::~CArdelRadioGroup()
{
    // Last to first; each button leaves the list as it goes. Buttons already
    // taken out and waiting to be freed go now, while the group is whole.
    while (!buttons.isEmpty())
        delete buttons.last();
    qDeleteAll(findChildren<CArdelGroupButton *>(Qt::FindDirectChildrenOnly));
}

void CArdelRadioGroup::setImageList(platform::ImageList *list)
{
    imageList = list;
    // Dropping every button first makes each new one take the list in its constructor;
    // UpdateButtons then restores captions and the checked button.
    SetButtonCount(0);
    SetButtonCount(int(items.size()));
    UpdateButtons();
}

void CArdelRadioGroup::addButtons(CArdelGroupButton *button)
{
    buttons.append(button);
}

void CArdelRadioGroup::removeButtons(CArdelGroupButton *button)
{
    buttons.removeOne(button);
}

QRadioButton *CArdelRadioGroup::GetButtons(int index) const
{
    if (index < 0)
        return nullptr;
    if (index >= buttons.size())
        throw platform::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return buttons.at(index);
}

CArdelGroupButton *CArdelRadioGroup::button(int index) const
{
    return index >= 0 && index < buttons.size() ? buttons.at(index) : nullptr;
}

void CArdelRadioGroup::SetButtonCount(int count)
{
    while (buttons.size() < count)
        addButtons(new CArdelGroupButton(this, imageList));
    while (buttons.size() > count) {
        // Out of the group at once, freed once control is back in the event
        // loop: the button may be the one whose click is running.
        CArdelGroupButton *last = buttons.last();
        removeButtons(last);
        // Cut from the group's connections so a late toggle no longer reaches ButtonClick, and
        // made non-exclusive so it cannot uncheck a live sibling before it is freed.
        last->disconnect(this);
        last->hide();
        last->setAutoExclusive(false);
        last->deleteLater();
    }
}

void CArdelRadioGroup::SetColumns(int value)
{
    value = std::clamp(value, 1, ARDEL_MAX_COLUMNS);
    if (value == columns)
        return;
    columns = value;
    ArrangeButtons();
    update();
}

void CArdelRadioGroup::SetItemIndex(int value)
{
    if (reading) {
        // While reading, the value is only stored; a later UpdateButtons clamps it to the items.
        itemIndex = value;
        return;
    }
    // Makes sure the buttons exist before one is checked, so an index set before the first show
    // still finds its button.
    HandleNeeded();
    // Clamped to -1 (none) up to the last button; with no buttons, any value becomes -1.
    value = std::clamp(value, -1, GetButtonCount() - 1);
    if (value == itemIndex)
        return;
    if (CArdelGroupButton *old = button(itemIndex))
        old->setCheckedState(false);
    itemIndex = value;
    // Checking reports a click: ButtonClick runs and the group's click follows.
    if (CArdelGroupButton *now = button(itemIndex))
        now->setCheckedState(true);
}

void CArdelRadioGroup::SetItems(const QStringList &strings)
{
    items = strings;
    ItemsChange();
}

void CArdelRadioGroup::SetWordWrap(bool value)
{
    if (value == wordWrap)
        return;
    wordWrap = value;
    UpdateButtons();
}

void CArdelRadioGroup::ArrangeButtons()
{
    if (buttons.isEmpty() || reading)
        return;
    const int textHeight = title().isEmpty() ? 0 : QFontMetrics(font()).height();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QList<QRect> rects =
        ardelButtonRects(GetButtonCount(), columns, width(), height(), textHeight, rightToLeft, width());
    for (int i = 0; i < buttons.size(); ++i) {
        CArdelGroupButton *b = buttons.at(i);
        b->setLayoutDirection(layoutDirection());
        b->setGeometry(rects.at(i));
        b->setVisible(true);
    }
}

void CArdelRadioGroup::UpdateButtons()
{
    SetButtonCount(int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        buttons.at(i)->setText(items.at(i));
        buttons.at(i)->setWordWrap(wordWrap);
    }
    // An index read from a stored form may lie past its items.
    if (itemIndex >= GetButtonCount())
        itemIndex = GetButtonCount() - 1;
    if (itemIndex >= 0) {
        // updating keeps the toggle from this check out of ButtonClick, so refreshing the buttons
        // emits neither changed nor clicked.
        updating = true;
        buttons.at(itemIndex)->setCheckedState(true);
        updating = false;
    }
    ArrangeButtons();
    update();
}

void CArdelRadioGroup::ButtonClick(QObject *sender)
{
    if (updating)
        return;
    itemIndex = int(buttons.indexOf(static_cast<CArdelGroupButton *>(sender)));
    Q_EMIT changed();
    Q_EMIT clicked();
}

void CArdelRadioGroup::ItemsChange()
{
    if (reading)
        return;
    // Shrinking the items pulls the index back to the last item, or to -1 when the list is empty.
    if (itemIndex >= items.size())
        itemIndex = int(items.size()) - 1;
    UpdateButtons();
}

void CArdelRadioGroup::ReadState(const std::function<void()> &read)
{
    reading = true;
    try {
        read();
    } catch (...) {
        reading = false;
        throw;
    }
    reading = false;
    if (m_windowCreated)
        UpdateButtons();
}

void CArdelRadioGroup::Loaded()
{
    ArrangeButtons();
}

void CArdelRadioGroup::CreateWnd()
{
    UpdateButtons();
}

void CArdelRadioGroup::HandleNeeded()
{
    if (m_windowCreated)
        return;
    m_windowCreated = true;
    CreateWnd();
}

void CArdelRadioGroup::showEvent(QShowEvent *event)
{
    HandleNeeded();
    QGroupBox::showEvent(event);
}

void CArdelRadioGroup::resizeEvent(QResizeEvent *event)
{
    ArrangeButtons();
    QGroupBox::resizeEvent(event);
}

void CArdelRadioGroup::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        ArrangeButtons();
        break;
    // The columns mirror with the direction, also when it changes while shown.
    case QEvent::LayoutDirectionChange:
        ArrangeButtons();
        break;
    case QEvent::EnabledChange:
        for (CArdelGroupButton *b : std::as_const(buttons))
            b->setEnabled(isEnabled());
        break;
    default:
        break;
    }
    QGroupBox::changeEvent(event);
}

void CArdelRadioGroup::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QGroupBox::mousePressEvent(event);
}

void CArdelRadioGroup::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release inside the group; a release after a drag
    // outside gives none.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QGroupBox::mouseReleaseEvent(event);
    // A checkable group box reports its own clicks.
    if (click && !isCheckable())
        Q_EMIT clicked();
}

namespace Cardelradiogroup {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Ardel"), QStringLiteral("CArdelRadioGroup"),
                               [](QWidget *parent) { return new CArdelRadioGroup(parent); });
}

} // namespace Cardelradiogroup
