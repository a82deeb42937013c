#include "Radiobox.h"

#include "Guifont.h"
#include "Multipuledit.h"
#include "Palette.h"
#include "Quilletconsts.h"
#include "Radioselect.h"
#include "platform/StringOps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace Quillet {

namespace {

const char TAG_PROPERTY[] = "tag";
const QChar LIST_SEPARATOR = QLatin1Char(',');

// The choice index the box's own button and caption controls hold as a
// member: read on every selection and layout, where a property lookup by
// name would cost more than the rest of the step.
struct ChoiceTag {
    int tag = -1;
};

void setTag(QObject *control, int index)
{
    if (auto *own = dynamic_cast<ChoiceTag *>(control))
        own->tag = index;
    else
        control->setProperty(TAG_PROPERTY, index);
}

// Qt paints a widget's children by recursing once for every child that meets
// the area being painted, so a box holding tens of thousands of choices'
// controls itself overflows the stack as soon as a window paints them all
// (a window grown around the level by its layout paints at that size before
// the display clamps it). The controls sit in blocks of this many choices
// instead, plain children of the box that draw nothing: a paint recurses over
// the blocks it meets, and within each over its own controls.
constexpr int CHOICES_PER_BLOCK = 256;

// Where a control of a choice lies in the box, in a block or not.
QRect rectInBox(const QWidget *box, const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    if (!parent || parent == box || parent->parentWidget() != box)
        return control->geometry();
    return control->geometry().translated(parent->pos());
}

// A level of the selector: after a pick the selector holds the keyboard and
// takes the arrow keys for the level picked last. A box of its own keeps the
// keyboard on its checked choice, whatever panel or scroll area holds it.
bool isSelectorLevel(const TRadioBox *box)
{
    return qobject_cast<const TRadioSelect *>(box->parentWidget()) != nullptr;
}

// A control's own enabled flag; a disabled box must not make its choices
// look unavailable.
bool ownEnabled(const QWidget *widget)
{
    return widget && !widget->testAttribute(Qt::WA_ForceDisabled);
}

// Labels keep the size of their text, as soon as the text changes.
void setLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

// A style string that is no number, or names no member, counts as the first member.
int styleNumber(const QString &text, int memberCount)
{
    const int value = platform::strToIntDef(text, -1);
    return value >= 0 && value < memberCount ? value : 0;
}

// The step an arrow key takes through a box's choices: -1 back, 1 on, 0 for
// any other key. Every arrow walks the one list, whichever way it is laid out.
int arrowStep(const QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Down:
    case Qt::Key_Right:
        return 1;
    default:
        return 0;
    }
}

// An arrow key in a group of radio buttons: the next available choice in
// that direction, round past the ends, takes the focus and is checked the way
// a click checks it. The focus stays on it, unless the pick put it into the
// choice's value edit. False when no other choice could be picked.
bool pickNeighbour(TRadioBox *box, int from, int step)
{
    const int count = box->getCount();
    for (int n = 1; n < count; ++n) {
        const int index = ((from + step * n) % count + count) % count;
        bool found = false;
        const ST_RadioBtnInf item = box->getItem(index, found);
        if (!found || !item.radioBtn->isEnabled() || !item.radioBtn->isVisible())
            continue;
        const QPointer<QRadioButton> button = item.radioBtn;
        const QPointer<TRadioBox> guard = box;
        button->setFocus(Qt::TabFocusReason);
        box->setRadioChecked(button, true);
        if (button && guard && !guard->isAncestorOf(QApplication::focusWidget()))
            button->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

// A choice's radio button. A click checks it the way the box checks it from
// code, so that both paths run the box's click handling at the same points;
// clicking the checked button changes nothing and raises nothing.
class ChoiceRadioButton : public QRadioButton, public ChoiceTag
{
public:
    ChoiceRadioButton(TRadioBox *box, QWidget *block)
        : QRadioButton(block)
        , m_box(box)
    {
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override
    {
        if (m_box)
            m_box->setRadioChecked(this, true);
    }
    // The arrow keys move within the box, not on to the next control.
    void keyPressEvent(QKeyEvent *event) override
    {
        const int step = arrowStep(event);
        if (step == 0 || !m_box) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        pickNeighbour(m_box, tag, step);
        event->accept();
    }

private:
    QPointer<TRadioBox> m_box;
};

// A choice's caption: a click selects the choice.
class CaptionLabel : public QLabel, public ChoiceTag
{
public:
    CaptionLabel(TRadioBox *box, QWidget *block)
        : QLabel(block)
        , m_box(box)
    {
    }

    // Back to a fresh caption's state when the box gives it to another choice.
    void reset() { m_down = false; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_down = event->button() == Qt::LeftButton;
        // Taken here: a caption click is no click on the panel.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool click = m_down && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_down = false;
        event->accept();
        if (click && m_box)
            m_box->LabelClickEvent(this);
    }
    // The second press of a double click is no new click (Qt's default
    // handling would press again).
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        m_down = false;
        event->accept();
    }

private:
    QPointer<TRadioBox> m_box;
    bool m_down = false;
};

// The dotted frame around the selected caption; it lets clicks through.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TRadioBox::TRadioBox(QWidget *parent)
    : SelfSizing<QFrame>(parent)
    , m_tabBlock(this)
    , m_fontSize(DEFAULT_FONT_SIZE)
    , m_fontColor(DEFAULT_FONT_COLOR)
    , m_fontName(DEFAULT_FONT_NAME)
    , m_vSpace(VERTICAL_SPACE)
    , m_hSpace(HORIZONTAL_SPACE)
    , m_interval(INTERVAL)
{
    // Outer bevel lowered, inner raised: an etched frame.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    // The size a panel starts with, kept while it holds no choice.
    resize(PANEL_SIZE);

    m_focusFrame = new FocusFrame(this);
    m_focusFrame->hide();

    // The panel font applies only from the first font setter on.
    m_selectFontColor = panelFontColor();
}

TRadioBox::~TRadioBox()
{
    // The controls go now, with the blocks that hold them. Deferring each
    // first, as a rebuild does, would leave a posted deletion on every one,
    // and Qt looks through all of them as it destroys each: a long level
    // would take minutes to go.
    radioBtnInfs.clear();
    qDeleteAll(std::exchange(m_blocks, {}));
}

ST_RadioBtnInf TRadioBox::getItem(int index, bool &found) const
{
    found = false;
    if (index < 0 || index >= getCount())
        return {};
    const ST_RadioBtnInf &item = radioBtnInfs.at(index);
    found = item.radioBtn && item.captionLabel && tagOf(item.radioBtn) == index && tagOf(item.captionLabel) == index;
    return item;
}

int TRadioBox::tagOf(const QObject *control)
{
    if (!control)
        return -1;
    if (const auto *own = dynamic_cast<const ChoiceTag *>(control))
        return own->tag;
    bool ok = false;
    const int tag = control->property(TAG_PROPERTY).toInt(&ok);
    return ok ? tag : -1;
}

void TRadioBox::clear()
{
    for (int i = 0; i < getCount(); ++i) {
        bool found = false;
        const ST_RadioBtnInf item = getItem(i, found);
        if (found)
            dropControls({item.radioBtn, item.captionLabel, item.inputValEdit, item.unitLabel});
    }
    radioBtnInfs.clear();
    m_tabBlock.setStop(nullptr);
    dropBlocks(0);
}

QWidget *TRadioBox::blockFor(int index)
{
    const qsizetype block = index / CHOICES_PER_BLOCK;
    while (m_blocks.size() <= block) {
        // Shown once the layout has placed what it holds: a control shown in
        // a shown block makes Qt look through every event posted so far
        // (one per control just made), which a long level pays for with
        // every control.
        auto *made = new QWidget(this);
        made->setFocusPolicy(Qt::NoFocus);
        made->hide();
        m_blocks.append(made);
    }
    return m_blocks.at(block);
}

void TRadioBox::dropBlocks(qsizetype keep)
{
    // Deferred like the controls they hold.
    while (m_blocks.size() > keep) {
        QWidget *block = m_blocks.takeLast();
        block->hide();
        block->deleteLater();
    }
}

void TRadioBox::dropControls(const QList<QWidget *> &controls)
{
    // Deferred: the owner may rebuild the box from a handler that one of
    // these controls is still running.
    for (QWidget *control : controls) {
        if (!control)
            continue;
        control->disconnect(this);
        control->hide();
        setTag(control, -1);
        control->deleteLater();
    }
}

void TRadioBox::addItem(const ST_RadioBtnInf &item)
{
    radioBtnInfs.append(item);
}

void TRadioBox::setItem(int index, const ST_RadioBtnInf &item)
{
    bool found = false;
    getItem(index, found);
    if (found)
        radioBtnInfs[index] = item;
}

void TRadioBox::setItems(const QStringList &items)
{
    buildItems(items, false);
}

void TRadioBox::resetItems(const QStringList &items)
{
    buildItems(items, true);
}

QList<ST_RadioBtnInf> TRadioBox::takeReusableItems(qsizetype count)
{
    // The box's own button and caption of each position that stays; value
    // edits and unit labels are made anew, as few choices carry them.
    QList<ST_RadioBtnInf> kept;
    for (int i = 0; i < getCount(); ++i) {
        bool found = false;
        const ST_RadioBtnInf item = getItem(i, found);
        if (!found)
            continue;
        auto *button = dynamic_cast<ChoiceRadioButton *>(item.radioBtn);
        auto *caption = dynamic_cast<CaptionLabel *>(item.captionLabel);
        if (i == kept.size() && i < count && button && caption) {
            kept.append({button, caption, nullptr, nullptr});
            dropControls({item.inputValEdit, item.unitLabel});
        } else {
            dropControls({item.radioBtn, item.captionLabel, item.inputValEdit, item.unitLabel});
        }
    }
    radioBtnInfs.clear();
    m_tabBlock.setStop(nullptr);
    return kept;
}

void TRadioBox::buildItems(const QStringList &items, bool reuse)
{
    // A copy first: the box's own caption list may be what is passed in.
    const QStringList captions = items;
    QList<ST_RadioBtnInf> kept;
    if (reuse)
        kept = takeReusableItems(captions.size());
    else
        clear();
    m_items.clear();

    for (int i = 0; i < captions.size(); ++i) {
        const bool unavailable = isInList(i, m_unavailable);
        m_items.append(captions.at(i));

        ST_RadioBtnInf item;
        QRadioButton *button = nullptr;
        CaptionLabel *caption = nullptr;
        if (i < kept.size()) {
            // As a new one would be: unchecked, out of the tab order, the
            // colour of the box.
            button = kept.at(i).radioBtn;
            button->setChecked(false);
            button->setFocusPolicy(Qt::ClickFocus);
            button->setEnabled(!unavailable);
            caption = static_cast<CaptionLabel *>(kept.at(i).captionLabel);
            caption->reset();
            if (caption->testAttribute(Qt::WA_SetPalette))
                caption->setPalette(QPalette());
            setLabelText(caption, m_items.at(i));
            caption->setEnabled(!unavailable);
        } else {
            button = new ChoiceRadioButton(this, blockFor(i));
            button->setCursor(Qt::PointingHandCursor);
            button->resize(RADIO_BUTTON_SIZE, RADIO_BUTTON_SIZE);
            setTag(button, i);
            button->setFocusPolicy(Qt::ClickFocus);
            button->setEnabled(!unavailable);
            button->hide();

            caption = new CaptionLabel(this, blockFor(i));
            setLabelText(caption, m_items.at(i));
            caption->setCursor(Qt::PointingHandCursor);
            setTag(caption, i);
            caption->setEnabled(!unavailable);
            caption->hide();
        }
        item.radioBtn = button;
        item.captionLabel = caption;
        m_focusFrame->resize(m_focusFrame->width(), caption->height() + 2);

        if (isInList(i, m_directInput)) {
            auto *edit = new TMultipulEdit(blockFor(i));
            edit->resize(0, edit->height());
            edit->hide();
            edit->setImeMode(TMultipulEdit::imClose);
            edit->setFrame(false);
            QPalette white = edit->palette();
            white.setColor(QPalette::Base, Qt::white);
            edit->setPalette(white);
            edit->setEnabled(false);
            setTag(edit, i);
            // Missing per-choice entries count as empty text and first members.
            edit->setText(m_defaultVals.value(i));
            // Hooked after the text is set, so building raises no change.
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { InputValChangeEvent(edit); });
            edit->setInputStyle(TInputDataStyle(styleNumber(m_inputStyles.value(i), 3)));
            edit->setAlignStyle(TTextAlignStyle(styleNumber(m_alignStyles.value(i), 2)));
            item.inputValEdit = edit;

            auto *unit = new QLabel(blockFor(i));
            unit->hide();
            setLabelText(unit, m_inputValUnits.value(i));
            setTag(unit, i);
            unit->setEnabled(false);
            item.unitLabel = unit;
        }
        addItem(item);
    }
    dropBlocks((captions.size() + CHOICES_PER_BLOCK - 1) / CHOICES_PER_BLOCK);
    setRadioBoxObjects();
    keepTabOrder();
}

void TRadioBox::keepTabOrder()
{
    // Qt puts a control made after the window's others at the end of the
    // window's tab order, so choices given once the form is built would be
    // reached after every other control, and a form's tab order would move
    // the box without them.
    m_tabBlock.keep(tabControls());
}

QList<QWidget *> TRadioBox::tabControls() const
{
    QList<QWidget *> controls;
    controls.reserve(2 * radioBtnInfs.size());
    for (int i = 0; i < getCount(); ++i) {
        bool found = false;
        const ST_RadioBtnInf item = getItem(i, found);
        if (!found)
            continue;
        controls.append(item.radioBtn);
        if (item.inputValEdit)
            controls.append(item.inputValEdit);
    }
    return controls;
}

void TRadioBox::setRadioBoxObjects()
{
    const int R = RADIO_BUTTON_SIZE;
    const int W = VALUE_EDIT_WIDTH;
    const int V = m_vSpace;
    const int H = m_hSpace;
    const int I = m_interval;
    const bool vertical = m_directionType == TGUIComInf::dtVertical;

    int widestRight = std::numeric_limits<int>::min();
    int x = 0;
    int rowHeight = 0;
    int nextTop = 0;
    bool laidOut = false;
    QString savedCaption;
    QString savedUnit;

    // Positions are worked out in the box's coordinates. The controls of one
    // block are moved and shown once its last choice is measured: the block
    // is fitted around them first, so each control moves once, into place.
    struct Placement {
        QWidget *control;
        std::optional<QPoint> at; // none: shown where it is
    };
    QWidget *block = nullptr;
    bool ownBlock = false;
    QList<Placement> pending;
    const auto place = [&pending](QWidget *control, std::optional<QPoint> at) { pending.append({control, at}); };
    const auto showAll = [&] {
        QRect area;
        for (const Placement &p : std::as_const(pending)) {
            if (ownBlock && p.at && p.control->parentWidget() == block)
                area |= QRect(*p.at, p.control->size());
        }
        if (ownBlock && area.isValid())
            block->setGeometry(area);
        for (const Placement &p : std::as_const(pending)) {
            if (p.at)
                p.control->move(ownBlock && p.control->parentWidget() == block ? *p.at - block->pos() : *p.at);
            p.control->show();
        }
        pending.clear();
        if (ownBlock && block->isHidden())
            block->show();
    };

    for (int i = 0; i < m_items.size() && i < getCount(); ++i) {
        const ST_RadioBtnInf &item = radioBtnInfs.at(i);
        if (!item.radioBtn || !item.captionLabel)
            continue;
        if (item.radioBtn->parentWidget() != block) {
            showAll();
            block = item.radioBtn->parentWidget();
            ownBlock = m_blocks.contains(block);
        }
        bool found = false;
        getItem(i, found);
        if (found) {
            if (item.inputValEdit)
                item.inputValEdit->hide();
            if (item.unitLabel)
                item.unitLabel->hide();
        }
        QLabel *caption = item.captionLabel;
        caption->adjustSize(); // the font may have changed since the last layout
        if (m_maxCapWidthMode) {
            savedCaption = caption->text();
            setLabelText(caption, m_refCaption);
        }

        const int h = caption->height();
        const double off = (h - R) * 0.5 + 0.5;
        rowHeight = off >= 0 ? h : R;
        QPoint radioAt;
        QPoint captionAt;
        std::optional<QPoint> editAt;
        std::optional<QPoint> unitAt;

        if (vertical) {
            const int captionLeft = H + R + 2;
            const int top = V + i * (rowHeight + I);
            if (off >= 0) {
                radioAt = {H, int(top + off)};
                captionAt = {captionLeft, top};
            } else {
                radioAt = {H, top};
                captionAt = {captionLeft, int(top - off)};
            }
            nextTop = V + (i + 1) * (rowHeight + I);
            int right = captionLeft + caption->width();

            if (item.inputValEdit) {
                if (!savedCaption.isEmpty()) {
                    setLabelText(caption, savedCaption);
                    right = captionLeft + caption->width();
                }
                editAt = QPoint(right + H, top);
                item.inputValEdit->resize(item.inputValEdit->width(), m_focusFrame->height());
                right += H + W;
                if (item.unitLabel && !item.unitLabel->text().isEmpty()) {
                    savedUnit = item.unitLabel->text();
                    if (!m_refUnit.isEmpty())
                        setLabelText(item.unitLabel, m_refUnit);
                    unitAt = QPoint(right + H, top);
                    right += item.unitLabel->width() + H;
                    if (!savedUnit.isEmpty())
                        setLabelText(item.unitLabel, savedUnit);
                }
                // Shown with the mode off too; the mode puts the saved caption back below.
                if (!m_refCaption.isEmpty())
                    setLabelText(caption, m_refCaption);
            }
            widestRight = std::max(widestRight, right);
        } else {
            if (off >= 0) {
                radioAt = {H + x, int(V + off)};
                captionAt = {H + x + R + 2, V};
            } else {
                radioAt = {H + x, V};
                captionAt = {H + x + R + 2, int(V - off)};
            }
            const int captionLeft = H + x + R + 2;
            x = captionLeft + caption->width() + I;

            if (item.inputValEdit) {
                if (!savedCaption.isEmpty()) {
                    setLabelText(caption, savedCaption);
                    x = captionLeft + caption->width() + I;
                }
                const int editLeft = H + x;
                editAt = QPoint(editLeft, V);
                item.inputValEdit->resize(item.inputValEdit->width(), m_focusFrame->height());
                x = editLeft + W + I;
                if (item.unitLabel && !item.unitLabel->text().isEmpty()) {
                    savedUnit = item.unitLabel->text();
                    if (!m_refUnit.isEmpty())
                        setLabelText(item.unitLabel, m_refUnit);
                    const int unitLeft = H + x;
                    unitAt = QPoint(unitLeft, V);
                    x = unitLeft + item.unitLabel->width() + I;
                    if (!savedUnit.isEmpty())
                        setLabelText(item.unitLabel, savedUnit);
                }
            }
        }

        place(item.radioBtn, radioAt);
        place(caption, captionAt);
        if (item.inputValEdit) {
            item.inputValEdit->resize(W, item.inputValEdit->height());
            place(item.inputValEdit, editAt);
        }
        if (item.unitLabel)
            place(item.unitLabel, unitAt);
        if (m_maxCapWidthMode)
            setLabelText(caption, savedCaption);
        laidOut = true;
    }
    showAll();

    if (getCount() > 0 && laidOut) {
        if (vertical)
            fitLaidOutSize({widestRight + H, nextTop - I + V});
        else
            fitLaidOutSize({x + H, rowHeight + 2 * V});
    }
    followSelectedCaption();
}

void TRadioBox::followSelectedCaption()
{
    // A shown frame goes with the selected caption wherever a layout moved or
    // resized it; with no choice at that index it has nothing to go round.
    if (m_focusFrame->isHidden())
        return;
    bool found = false;
    const ST_RadioBtnInf item = getItem(itemIndex, found);
    if (!found) {
        m_focusFrame->hide();
        return;
    }
    m_focusFrame->setGeometry(rectInBox(this, item.captionLabel).adjusted(-1, -1, 1, 1));
    // Above blocks made since it was shown.
    m_focusFrame->raise();
}

void TRadioBox::setFontAttribute()
{
    applyFontSettings({m_fontSize, m_fontColor, m_fontName, m_fontBold, m_fontItalic, m_fontUnderline,
                       m_fontStrikeOut});
}

void TRadioBox::fontChanged()
{
    // Captions and units take the size of their text in the new font, and
    // the value edits the height of a caption, as a build in it makes them.
    for (int i = 0; i < getCount(); ++i) {
        bool found = false;
        const ST_RadioBtnInf item = getItem(i, found);
        if (!found)
            continue;
        fitLabelToFont(item.captionLabel);
        fitLabelToFont(item.unitLabel);
        m_focusFrame->resize(m_focusFrame->width(), item.captionLabel->height() + 2);
    }
    setRadioBoxObjects();
}

void TRadioBox::setFontSize(int size)
{
    m_fontSize = size;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setFontColor(const QColor &color)
{
    m_fontColor = color;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setFontName(const QString &name)
{
    m_fontName = name;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setFontBold(bool on)
{
    m_fontBold = on;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setFontItalic(bool on)
{
    m_fontItalic = on;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setFontUnderline(bool on)
{
    m_fontUnderline = on;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setFontStrikeOut(bool on)
{
    m_fontStrikeOut = on;
    setFontAttribute();
    setRadioBoxObjects();
}

void TRadioBox::setObjectStyle(TObjectStyle style)
{
    m_objectStyle = style;
    setRadioBoxObjects();
}

void TRadioBox::setVSpace(int space)
{
    m_vSpace = space;
    setRadioBoxObjects();
}

void TRadioBox::setHSpace(int space)
{
    m_hSpace = space;
    setRadioBoxObjects();
}

void TRadioBox::setInterval(int interval)
{
    m_interval = interval;
    setRadioBoxObjects();
}

void TRadioBox::setDirectionType(TDirectionType direction)
{
    m_directionType = direction;
    setRadioBoxObjects();
}

void TRadioBox::setLevel(int newLevel)
{
    level = newLevel;
    setRadioBoxObjects();
}

QColor TRadioBox::panelFontColor() const
{
    // The colour that was set, not the greyed one of a disabled box or parent.
    return palette().color(QPalette::Active, QPalette::WindowText);
}

void TRadioBox::setCaptionColor(QLabel *label, const QColor &color)
{
    // Disabled captions keep the greyed colour of the style.
    QPalette colours = label->palette();
    colours.setColor(QPalette::Active, QPalette::WindowText, color);
    colours.setColor(QPalette::Inactive, QPalette::WindowText, color);
    label->setPalette(colours);
}

void TRadioBox::setRadioChecked(QRadioButton *button, bool checked)
{
    if (!button || button->isChecked() == checked)
        return;
    button->setChecked(checked);
    // Only the checked button of a group is reached with Tab.
    button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    if (checked)
        m_tabBlock.setStop(button);
    else if (m_tabBlock.stop() == button)
        m_tabBlock.setStop(nullptr);
    if (!checked)
        return;
    if (QWidget *group = button->parentWidget()) {
        // The buttons of every block of the box make one group.
        const bool inBlock = m_blocks.contains(group);
        const auto siblings = (inBlock ? static_cast<QWidget *>(this) : group)
                                  ->findChildren<QRadioButton *>(inBlock ? Qt::FindChildrenRecursively
                                                                         : Qt::FindDirectChildrenOnly);
        for (QRadioButton *sibling : siblings)
            if (sibling != button)
                setRadioChecked(sibling, false);
    }
    RadioClickEvent(button);
}

void TRadioBox::setItemIndex(int index)
{
    if (index == 0) {
        int first = 0;
        for (;; ++first) {
            bool found = false;
            const ST_RadioBtnInf item = getItem(first, found);
            if (!found || ownEnabled(item.radioBtn))
                break;
        }
        setClickEventProc(first);
        return;
    }
    setClickEventProc(index);
}

void TRadioBox::setClickEventProc(int index)
{
    if (itemIndex >= 0)
        drawCaptionBoundsRect(itemIndex, false);

    bool found = false;
    const ST_RadioBtnInf item = getItem(index, found);
    if (found) {
        if (ownEnabled(item.radioBtn)) {
            itemIndex = index;
            // May run RadioClickEvent, and the owner's handler, before it returns.
            setRadioChecked(item.radioBtn, true);
            const QColor panelColor = panelFontColor();
            for (int i = 0; i < getCount(); ++i) {
                bool other = false;
                const ST_RadioBtnInf choice = getItem(i, other);
                if (other && ownEnabled(choice.radioBtn))
                    setCaptionColor(choice.captionLabel, panelColor);
            }
            bool still = false;
            const ST_RadioBtnInf selected = getItem(index, still);
            if (still)
                setCaptionColor(selected.captionLabel, m_selectFontColor);
        } else {
            // An unavailable choice gives way to the first available one; with
            // none available the selection stays where it was.
            for (int i = 0; i < getCount(); ++i) {
                bool other = false;
                const ST_RadioBtnInf choice = getItem(i, other);
                if (!other || !ownEnabled(choice.radioBtn))
                    continue;
                itemIndex = i;
                setRadioChecked(choice.radioBtn, true);
                bool still = false;
                const ST_RadioBtnInf selected = getItem(i, still);
                if (still)
                    setCaptionColor(selected.captionLabel, m_selectFontColor);
                break;
            }
        }
        QWidget *owner = parentWidget();
        if (isSelectorLevel(this) && owner->parentWidget() && owner->parentWidget()->parentWidget()
            && owner->parentWidget()->parentWidget()->isVisible()) {
            owner->setFocus();
            drawCaptionBoundsRect(itemIndex, false);
        }
    } else if (index == -1) {
        // No selection: no choice stays checked or coloured.
        const QColor panelColor = panelFontColor();
        for (int i = 0; i < getCount(); ++i) {
            bool other = false;
            const ST_RadioBtnInf choice = getItem(i, other);
            if (!other)
                continue;
            setRadioChecked(choice.radioBtn, false);
            setCaptionColor(choice.captionLabel, panelColor);
        }
        itemIndex = -1;
    }
}

void TRadioBox::drawCaptionBoundsRect(int index, bool show)
{
    bool found = false;
    const ST_RadioBtnInf item = getItem(index, found);
    if (!found)
        return;

    m_focusFrame->setGeometry(rectInBox(this, item.captionLabel).adjusted(-1, -1, 1, 1));
    const bool visible = show && parentWidget() && parentWidget()->hasFocus();
    m_focusFrame->setVisible(visible);
    if (visible)
        m_focusFrame->raise();

    // The edit that stays enabled is never disabled on the way: a disabled
    // edit loses the keyboard focus, and this runs as the focus enters the
    // owner, on the very click or return of focus that put it into that edit.
    const bool direct = show && isInList(index, m_directInput);
    for (int i = 0; i < getCount(); ++i) {
        bool other = false;
        const ST_RadioBtnInf choice = getItem(i, other);
        if (!other || (direct && i == index))
            continue;
        if (choice.inputValEdit)
            choice.inputValEdit->setEnabled(false);
        if (choice.unitLabel)
            choice.unitLabel->setEnabled(false);
    }
    inputIndex = -1;

    if (direct) {
        QPointer<TMultipulEdit> edit = item.inputValEdit;
        QPointer<QLabel> unit = item.unitLabel;
        if (edit) {
            edit->setEnabled(true);
            // Emptied and refilled so the owner hears the value again; the
            // caret stays where the user has it.
            const QString value = edit->text();
            const int caret = edit->cursorPosition();
            edit->setText(QString());
            if (edit)
                edit->setText(value);
            if (edit && edit->hasFocus())
                edit->setCursorPosition(caret);
        }
        if (unit)
            unit->setEnabled(true);
        inputIndex = index;
    }
}

void TRadioBox::ViewFocusRect(bool show)
{
    if (itemIndex >= 0)
        drawCaptionBoundsRect(itemIndex, show);
}

void TRadioBox::SetFocusEdit()
{
    bool found = false;
    const ST_RadioBtnInf item = getItem(itemIndex, found);
    if (found && item.inputValEdit)
        item.inputValEdit->setFocus();
}

void TRadioBox::setInputVal(const QString &value)
{
    inputVal = value;
    bool found = false;
    const ST_RadioBtnInf item = getItem(inputIndex, found);
    if (found && item.inputValEdit && !inputVal.isEmpty())
        item.inputValEdit->setText(inputVal);
}

bool TRadioBox::isInList(int index, const QString &list)
{
    if (list.isEmpty())
        return false;
    // A piece that is no number reads as -1 and matches nothing.
    const auto matches = [index](QStringView entry) {
        const int value = platform::strToIntDef(entry.toString(), -1);
        return value >= 0 && value == index;
    };
    if (!list.contains(LIST_SEPARATOR))
        return matches(list);
    const auto entries = QStringView(list).split(LIST_SEPARATOR, Qt::SkipEmptyParts);
    return std::any_of(entries.begin(), entries.end(), matches);
}

void TRadioBox::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TRadioBox::RadioClickEvent(QObject *sender)
{
    if (m_noEventMode)
        return;
    // The checked button stays in the tab order: Tab reaches every group's
    // checked choice, however it was picked.
    const int index = tagOf(sender);
    setClickEventProc(index);
    drawCaptionBoundsRect(index, true);
    Q_EMIT clicked();
}

void TRadioBox::LabelClickEvent(QObject *sender)
{
    if (m_noEventMode)
        return;
    const int index = tagOf(sender);
    setClickEventProc(index);
    if (!isSelectorLevel(this))
        focusCheckedChoice();
    drawCaptionBoundsRect(index, true);
}

void TRadioBox::focusCheckedChoice()
{
    // A caption takes no focus, so a click on it left the keyboard wherever
    // it was, or gave it to the nearest panel that takes clicks; it goes to
    // the choice, as a click on a radio button's text does.
    bool found = false;
    const ST_RadioBtnInf item = getItem(itemIndex, found);
    if (!found || !item.radioBtn->isChecked())
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == item.radioBtn || focus == item.inputValEdit))
        return;
    item.radioBtn->setFocus(Qt::MouseFocusReason);
}

void TRadioBox::InputValChangeEvent(QObject *sender)
{
    bool found = false;
    const ST_RadioBtnInf item = getItem(tagOf(sender), found);
    if (found && item.inputValEdit) {
        if (auto *edit = qobject_cast<QLineEdit *>(sender))
            inputVal = edit->text();
    }
    Q_EMIT doubleClicked();
}

void TRadioBox::ResizeEvent()
{
    setCaption(QString());
}

void TRadioBox::resizeEvent(QResizeEvent *event)
{
    SelfSizing<QFrame>::resizeEvent(event);
    ResizeEvent();
}

void TRadioBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

bool TRadioBox::stepSelection(const QKeyEvent *event)
{
    const int step = arrowStep(event);
    if (step == 0 || itemIndex < 0)
        return false;
    pickNeighbour(this, itemIndex, step);
    return true;
}

void TRadioBox::keyPressEvent(QKeyEvent *event)
{
    // Up and Down, which a one-line value edit leaves unused, move on from
    // its choice as they do from the choice's radio button.
    const QWidget *focus = QApplication::focusWidget();
    const int step = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ? arrowStep(event) : 0;
    const int index = step != 0 && qobject_cast<const TMultipulEdit *>(focus) && isAncestorOf(focus)
        ? tagOf(focus)
        : -1;
    if (index >= 0 && pickNeighbour(this, index, step)) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TRadioBox::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void TRadioBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click)
        Q_EMIT clicked();
}

void TRadioBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not passed on: Qt's default would press again, and the release after it
    // would make a second click.
    m_pressed = false;
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

} // namespace Quillet

namespace Radiobox {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TRadioBox"),
                               [](QWidget *parent) { return new Quillet::TRadioBox(parent); });
}

} // namespace Radiobox
