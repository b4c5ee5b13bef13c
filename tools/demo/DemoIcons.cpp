/*
 * Draws the demo's square letter icons with QPainter and adds them to image lists. AddDemoIcon
 * takes the picture's side from the list's own image width, so each added bitmap matches the list
 * it joins.
 */
#include "DemoIcons.h"

#include "Bitmap.h"
#include "ImageList.h"

#include <QFont>
#include <QPainter>

QImage DemoIcon(int size, const QColor& color, const QString& letter)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 4.5, size / 4.5);
    QFont font(QStringLiteral("DejaVu Sans"));
    // The letter is nine sixteenths of the side, in whole pixels: a 24-pixel icon gets 24*9/16 =
    // 13.
    font.setPixelSize(size * 9 / 16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, letter);
    return image;
}

void AddDemoIcon(CImageList& images, const QColor& color, const QString& letter)
{
    CBitmap bitmap;
    bitmap.CreateFromImage(DemoIcon(images.GetImageSize().cx, color, letter));
    images.Add(&bitmap, CLR_NONE);
}
