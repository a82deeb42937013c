#pragma once

#include <QImage>
#include <QList>
#include <QObject>

class QPainter;

namespace platform {

// Pictures of one size, drawn by their index; the controls that show them
// hold the list without owning it.
class ImageList : public QObject
{
    Q_OBJECT

public:
    ImageList(int width, int height, QObject *parent = nullptr);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int count() const { return int(m_images.size()); }

    // Adds a picture, scaled to the list's size when it has another; returns its index.
    int add(const QImage &image);
    // Cuts a strip of pictures laid side by side into the list's size; returns the count added.
    int addStrip(const QImage &strip);
    QImage image(int index) const;

    // Draws picture `index` with its top-left corner at (x, y); an index
    // outside the list draws nothing.
    void draw(QPainter &painter, int x, int y, int index) const;

private:
    int m_width;
    int m_height;
    QList<QImage> m_images;
};

} // namespace platform
