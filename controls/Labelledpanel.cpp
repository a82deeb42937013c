#include "Labelledpanel.h"

#include "Quilletconsts.h"
#include "Tabblock.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace Quillet {

namespace {

// The label's caption lies this far below the top of the box in one row.
constexpr int TITLE_DROP = 5;
// The box lies this far below the panel's inset in one row.
constexpr int BOX_DROP = 1;
// The panel is this much taller than its content.
constexpr int PANEL_EXTRA_HEIGHT = 2;
// The inset kept inside any bevel.
constexpr int BEVEL_INSET = 3;

// A label measures its caption again after the text changed.
void setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

} // namespace

int panelInset(TPanelStyle style)
{
    return style == TGUIComInf::psNormal ? 0 : BEVEL_INSET;
}

LabelledLayout labelledLayout(const LabelledLayoutInput &in)
{
    const int m = in.inset;
    const QSize L = in.topTitle;
    const QSize B = in.box;
    const QSize U = in.hasLastTitle ? in.lastTitle : QSize(0, 0);
    LabelledLayout out;
    if (in.objectStyle == TGUIComInf::osTop) {
        out.topTitle = {m, m};
        out.box = {m, L.height() + in.capMargin + m};
        // The unit follows the box by the unit margin alone.
        out.lastTitle = {B.width() + in.unitMargin + m, L.height() + in.capMargin + m + TITLE_DROP};
        const int boxRow = in.hasLastTitle ? B.width() + in.unitMargin + U.width() : B.width();
        const int content = boxRow > L.width() ? boxRow : L.width();
        out.panel = {content + 2 * m, L.height() + B.height() + in.capMargin + 2 * m + PANEL_EXTRA_HEIGHT};
    } else {
        out.topTitle = {m, m + TITLE_DROP};
        out.box = {L.width() + in.capMargin + m, m + BOX_DROP};
        // In one row the gap before the unit counts the inset once more.
        out.lastTitle = {out.box.x() + B.width() + in.unitMargin + m, m + TITLE_DROP};
        const int row = in.hasLastTitle ? L.width() + in.capMargin + B.width() + in.unitMargin + U.width()
                                        : L.width() + in.capMargin + B.width();
        out.panel = {row + 3 * m, B.height() + 2 * m + PANEL_EXTRA_HEIGHT};
    }
    return out;
}

TLabelledPanel::TLabelledPanel(QWidget *parent)
    : SelfSizing<QWidget>(parent)
    , m_capMargin(CAPTION_MARGIN)
    , m_unitMargin(UNIT_MARGIN)
{
    setAutoFillBackground(true);
    m_knownSize = size();
}

TLabelledPanel::~TLabelledPanel() = default;

void TLabelledPanel::adoptBox(QWidget *box, bool withLastTitle, bool stretchDown)
{
    m_box = box;
    m_stretchDown = stretchDown;
    if (!(box->focusPolicy() & Qt::TabFocus))
        box->setFocusPolicy(Qt::StrongFocus);
    box->show();
    // One stop in the window's tab order, as Qt's own compound widgets are:
    // the panel stands there for its box and never takes the focus itself.
    // setTabOrder (a form's tab stops too) moves the panel with its box, and
    // Designer numbers it.
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(box);

    topTitleLabel = new QLabel(this);
    topTitleLabel->show();
    if (withLastTitle) {
        lastTitleLabel = new QLabel(this);
        lastTitleLabel->show();
    }
    endTabBlock(this);
    m_boxWidth = box->width();
    m_boxHeight = box->height();
    fitUnarrangedSize();
}

void TLabelledPanel::fitUnarrangedSize()
{
    // The children stay where they are until a setting lays them out, but
    // the panel already has, and tells a layout, the size they will need: so
    // neither showing it nor a layout taking it in is a resize of the box.
    settingObjects = true;
    fitLaidOutSize(layoutFor(topTitleLabel->sizeHint(), boxSize(),
                             lastTitleLabel ? lastTitleLabel->sizeHint() : QSize()).panel);
    m_knownSize = size();
    settingObjects = false;
}

void TLabelledPanel::fontChanged()
{
    if (!m_box || !topTitleLabel)
        return;
    fitLabelToFont(topTitleLabel);
    fitLabelToFont(lastTitleLabel);
    if (m_arranged)
        layOut();
    else
        fitUnarrangedSize();
}

void TLabelledPanel::setTopTitle(const QString &title)
{
    m_topTitle = title;
    layOut();
}

void TLabelledPanel::setLastTitle(const QString &title)
{
    m_lastTitle = title;
    layOut();
}

void TLabelledPanel::setFontSize(int size)
{
    m_font.size = size;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setFontColor(const QColor &color)
{
    m_font.color = color;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setFontName(const QString &name)
{
    m_font.name = name;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setFontBold(bool on)
{
    m_font.bold = on;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setFontItalic(bool on)
{
    m_font.italic = on;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setFontUnderline(bool on)
{
    m_font.underline = on;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setFontStrikeOut(bool on)
{
    m_font.strikeOut = on;
    setFontAttribute();
    layOut();
}

void TLabelledPanel::setImeMode(TMultipulEdit::TImeMode mode)
{
    m_imeMode = mode;
    if (auto *edit = qobject_cast<TMultipulEdit *>(m_box))
        edit->setImeMode(mode);
    else if (m_box)
        applyImeMode(m_box, mode);
}

void TLabelledPanel::setObjectStyle(TObjectStyle style)
{
    m_objectStyle = style;
    layOut();
}

void TLabelledPanel::setBoxWidth(int width)
{
    m_boxWidth = width;
    layOut();
}

void TLabelledPanel::setPanelStyle(TPanelStyle style)
{
    m_panelStyle = style;
    m_bevels = panelBevels(style);
    update();
    layOut();
}

void TLabelledPanel::setCapMargin(int margin)
{
    m_capMargin = margin;
    layOut();
}

void TLabelledPanel::setUnitMargin(int margin)
{
    m_unitMargin = margin;
    layOut();
}

void TLabelledPanel::setFontAttribute()
{
    applyFontSettings(m_font);
}

QSize TLabelledPanel::boxSize() const
{
    // Edits and drop-down lists take the height of their font; the list's
    // height is a setting.
    return {m_boxWidth, m_stretchDown ? m_boxHeight : m_box->sizeHint().height()};
}

void TLabelledPanel::applyBoxSize()
{
    if (m_box)
        m_box->resize(boxSize());
}

LabelledLayout TLabelledPanel::layoutFor(const QSize &topTitle, const QSize &box, const QSize &lastTitle) const
{
    LabelledLayoutInput input;
    input.objectStyle = m_objectStyle;
    input.inset = panelInset(m_panelStyle);
    input.capMargin = m_capMargin;
    input.unitMargin = m_unitMargin;
    input.topTitle = topTitle;
    input.box = box;
    input.hasLastTitle = lastTitleLabel != nullptr;
    input.lastTitle = lastTitle;
    return labelledLayout(input);
}

void TLabelledPanel::arrangeObjects()
{
    if (!m_box || !topTitleLabel)
        return;
    settingObjects = true;
    applyBoxSize();
    setCaption(topTitleLabel, m_topTitle);
    if (lastTitleLabel)
        setCaption(lastTitleLabel, m_lastTitle);

    const LabelledLayout layout =
        layoutFor(topTitleLabel->size(), m_box->size(), lastTitleLabel ? lastTitleLabel->size() : QSize());

    topTitleLabel->move(layout.topTitle);
    m_box->move(layout.box);
    if (lastTitleLabel)
        lastTitleLabel->move(layout.lastTitle);
    fitLaidOutSize(layout.panel);
    m_knownSize = size();
    m_arranged = true;
    settingObjects = false;
}

void TLabelledPanel::Loaded()
{
    applyBoxSize();
    loadItems();
    layOut();
}

void TLabelledPanel::Resize()
{
    if (settingObjects || !m_box)
        return;
    m_boxWidth = m_box->width();
    setBoxWidth(m_boxWidth);
}

void TLabelledPanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_bevels.inner == TBevelCut::bvNone && m_bevels.outer == TBevelCut::bvNone)
        return;
    QPainter painter(this);
    paintPanelBevels(painter, palette(), rect().adjusted(0, 0, -1, -1), m_bevels);
}

void TLabelledPanel::resizeEvent(QResizeEvent *event)
{
    SelfSizing<QWidget>::resizeEvent(event);
    // The room a layout or splitter gives the panel, less or more than it
    // laid itself out to, is no new box size: squeezed the panel is clipped,
    // given room again it is whole as before.
    if (placedByLayout(this))
        return;
    const QSize old = m_knownSize;
    m_knownSize = size();
    // The layout's own resizing (also when it arrives late, on showing).
    if (settingObjects || old == size())
        return;
    // The box is anchored to the panel's right edge (the list's also to its
    // bottom), the last title to the right edge: they follow the new size
    // before the layout fits the panel around the box again.
    if (m_box) {
        const int height = m_box->height() + (m_stretchDown ? size().height() - old.height() : 0);
        m_box->resize(m_box->width() + size().width() - old.width(), height);
    }
    if (lastTitleLabel)
        lastTitleLabel->move(lastTitleLabel->x() + size().width() - old.width(), lastTitleLabel->y());
    Resize();
}

} // namespace Quillet
