/*
 * Holds pictures of one size, converted to ARGB32 and scaled on adding, and returns or draws them
 * by index; an index outside the list gives a null image or draws nothing.
 */
#include "ImageList.h"

#include <QPainter>

namespace platform {

ImageList::ImageList(int width, int height, QObject *parent)
    : QObject(parent)
    , m_width(width)
    , m_height(height)
{
}

int ImageList::add(const QImage &image)
{
    QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    if (picture.size() != QSize(m_width, m_height))
        picture = picture.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_images.append(picture);
    return count() - 1;
}

int ImageList::addStrip(const QImage &strip)
{
    if (m_width <= 0)
        return 0;
    // Only whole pictures are cut: a 100-pixel strip with a width of 32 gives 3, and the last 4
    // columns are dropped.
    const int pieces = strip.width() / m_width;
    for (int i = 0; i < pieces; ++i)
        add(strip.copy(i * m_width, 0, m_width, m_height));
    return pieces;
}

QImage ImageList::image(int index) const
{
    return index >= 0 && index < count() ? m_images.at(index) : QImage();
}

void ImageList::draw(QPainter &painter, int x, int y, int index) const
{
    if (index < 0 || index >= count())
        return;
    painter.drawImage(x, y, m_images.at(index));
}

} // namespace platform
