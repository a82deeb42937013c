#pragma once

#include "Quilletexport.h"
#include "platform/ImageList.h"

#include <QPointer>
#include <QRadioButton>
#include <QRect>
#include <QSize>


// A button lower than this squeezes its mark into a square of its own height.
inline constexpr int ARDEL_SQUEEZE_BELOW = 14;

// Room the caption leaves for a mark of the given width: (markWidth + 1, 1)
// to (width - 1, height - 1) of the button.
QUILLET_EXPORT QRect ardelTextRect(int markWidth, const QSize &button);
// The measured caption block (its top at the text rectangle's top) moved down
// to the middle of the text rectangle, and 2 pixels taller.
QUILLET_EXPORT QRect ardelCaptionRect(const QRect &textRect, const QRect &measured);
// Where the mark goes: at the left edge, centred vertically, in the pictures'
// size, or squeezed into an even square no taller than the button.
QUILLET_EXPORT QRect ardelMarkRect(const QSize &imageSize, int buttonHeight);

// A radio button that paints itself: the style's indicator gives way to a
// picture from an image list (unchecked, checked, checked while disabled),
// whose lime (0, 255, 0) pixels are transparent, with the caption left-aligned
// and centred vertically. On a tab page its background is the window colour;
// with the face colour the parent shows through; any other colour fills it.
class QUILLET_EXPORT CArdelRadioButton : public QRadioButton
{
    Q_OBJECT
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)

public:
    explicit CArdelRadioButton(QWidget *parent = nullptr);
    ~CArdelRadioButton() override;

    // The list is not owned; without one no mark is drawn.
    void setImages(platform::ImageList *imageList, int uncheckedImageIndex, int disabledImageIndex,
                   int checkedImageIndex);
    platform::ImageList *images() const { return imageList; }
    // The picture for the button's state now.
    int markImageIndex() const;

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

    // Checks or unchecks from code. Unchecking works among exclusive siblings too;
    // checking unchecks them.
    void setCheckedState(bool on);

    // The mark as it is drawn: the picture over lime, squeezed for a low
    // button, lime made transparent. Null without an image list.
    QImage markBitmap() const;
    // Width the caption leaves on its left for the mark.
    int markWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The whole button takes clicks, not only the style's indicator and text.
    bool hitButton(const QPoint &pos) const override;

    void paintButton();
    void drawButton(QPainter &painter);
    void drawMark(QPainter &painter);

private:
    QPointer<platform::ImageList> imageList;
    int checkedImageIndex = 0;
    int uncheckedImageIndex = 0;
    int disabledImageIndex = 0;
    bool m_wordWrap = false;
};
