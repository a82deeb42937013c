/*
 * Paints a radio button without the style's help: drawButton fills an off-screen image with the
 * background, draws the mark and caption on it and copies it onto the widget. markBitmap draws the
 * image list's picture for the current state over lime, fits it to ardelMarkRect and clears the
 * lime; markWidth sets where the caption starts.
 */
#include "Cardelradiobutton.h"

#include "platform/ImageList.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>

namespace {

constexpr QRgb LIME = qRgb(0, 255, 0);

// A page of a tab widget: the page's parent is the widget's stack.
bool isTabPage(const QWidget *widget)
{
    const QWidget *stack = widget ? widget->parentWidget() : nullptr;
    // Both casts must succeed: a page inside a plain QStackedWidget that is not within a
    // QTabWidget does not count.
    return stack && qobject_cast<const QStackedWidget *>(stack) && qobject_cast<const QTabWidget *>(stack->parentWidget());
}

// The colour windows and dialogs have unless told otherwise.
bool isFaceColor(const QColor &color)
{
    return color == QGuiApplication::palette().color(QPalette::Window);
}

} // namespace

QRect ardelTextRect(int markWidth, const QSize &button)
{
    const int left = markWidth + 1;
    const int top = 1;
    const int right = button.width() - 1;
    const int bottom = button.height() - 1;
    // Example: markWidth 15 on a 100×20 button gives left 16, top 1, width 83, height 18.
    return QRect(left, top, right - left, bottom - top);
}

QRect ardelCaptionRect(const QRect &textRect, const QRect &measured)
{
    // Half the spare height, by integer division: a text rectangle 18 high and a measured block 13
    // high give d = 2.
    const int d = (textRect.height() - measured.height()) / 2;
    return QRect(measured.left(), measured.top() + d, measured.width(), measured.height() + 2);
}

QRect ardelMarkRect(const QSize &imageSize, int buttonHeight)
{
    QSize size = imageSize;
    if (buttonHeight < ARDEL_SQUEEZE_BELOW) {
        // An odd height loses one pixel so the square is even: a 13-pixel button gets a 12×12
        // mark, placed at y = 6 - 6 = 0.
        const int c = buttonHeight % 2 != 0 ? buttonHeight - 1 : buttonHeight;
        size = QSize(c, c);
    }
    return QRect(QPoint(0, buttonHeight / 2 - size.height() / 2), size);
}

CArdelRadioButton::CArdelRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
}

CArdelRadioButton::~CArdelRadioButton() = default;

void CArdelRadioButton::setImages(platform::ImageList *list, int unchecked, int disabled, int checked)
{
    imageList = list;
    uncheckedImageIndex = unchecked;
    disabledImageIndex = disabled;
    checkedImageIndex = checked;
    update();
}

int CArdelRadioButton::markImageIndex() const
{
    if (!isChecked())
        return uncheckedImageIndex;
    // An unchecked button shows the same picture whether enabled or not; only the checked state
    // has a separate disabled picture.
    return isEnabled() ? checkedImageIndex : disabledImageIndex;
}

void CArdelRadioButton::setWordWrap(bool on)
{
    m_wordWrap = on;
    update();
}

void CArdelRadioButton::setCheckedState(bool on)
{
    if (on || !isChecked()) {
        setChecked(on);
        return;
    }
    // An exclusive button refuses to be unchecked directly.
    const bool exclusive = autoExclusive();
    // With auto-exclusivity off for the moment, setChecked(false) takes effect; the old setting is
    // put back right after.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(exclusive);
}

int CArdelRadioButton::markWidth() const
{
    if (imageList)
        return imageList->width() + 2;
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this);
}

QImage CArdelRadioButton::markBitmap() const
{
    if (!imageList)
        return {};
    QImage bitmap(imageList->width(), imageList->height(), QImage::Format_ARGB32);
    // The lime fill shows wherever the picture leaves pixels undrawn, so those pixels also become
    // transparent below.
    bitmap.fill(LIME);
    {
        QPainter painter(&bitmap);
        imageList->draw(painter, 0, 0, markImageIndex());
    }
    const QRect place = ardelMarkRect(bitmap.size(), height());
    if (place.size() != bitmap.size()) {
        // An empty rectangle, from a button 0 or 1 pixel high, yields no mark instead of a scaled
        // image.
        if (place.isEmpty())
            return {};
        // Nearest pixels only: blending would leave greenish edges that are not lime.
        bitmap = bitmap.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            if (line[x] == LIME)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return bitmap;
}

void CArdelRadioButton::paintEvent(QPaintEvent *)
{
    // The style's own radio button painting never runs.
    paintButton();
}

void CArdelRadioButton::paintButton()
{
    QPainter painter(this);
    drawButton(painter);
}

void CArdelRadioButton::drawButton(QPainter &painter)
{
    const qreal ratio = devicePixelRatioF();
    // The image is made at the device pixel ratio so it stays sharp on high-density screens; the
    // widget painter then places it at logical size.
    QImage bitmap(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    bitmap.setDevicePixelRatio(ratio);

    const QColor color = palette().color(QPalette::Window);
    if (isTabPage(parentWidget()))
        bitmap.fill(palette().color(QPalette::Base));
    else if (isFaceColor(color))
        bitmap.fill(Qt::transparent); // what the parent painted beneath shows
    else
        bitmap.fill(color);

    QPainter canvas(&bitmap);
    canvas.setFont(font());
    drawMark(canvas);

    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    const QRect textRect = ardelTextRect(markWidth(), size());
    // Measured with the same flags used for drawing, so word wrap shows in the block height that
    // ardelCaptionRect centres.
    const QRect measured = canvas.fontMetrics().boundingRect(textRect, flags, text());
    canvas.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::WindowText)
                              : palette().color(QPalette::Disabled, QPalette::WindowText));
    canvas.drawText(ardelCaptionRect(textRect, measured), flags, text());
    canvas.end();

    painter.setClipRect(rect());
    painter.drawImage(0, 0, bitmap);
}

void CArdelRadioButton::drawMark(QPainter &painter)
{
    const QImage mark = markBitmap();
    if (mark.isNull())
        return;
    painter.drawImage(ardelMarkRect(mark.size(), height()).topLeft(), mark);
}

void CArdelRadioButton::changeEvent(QEvent *event)
{
    QRadioButton::changeEvent(event);
    // The mark differs for a checked button while disabled.
    if (event->type() == QEvent::EnabledChange)
        update();
}

bool CArdelRadioButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}
