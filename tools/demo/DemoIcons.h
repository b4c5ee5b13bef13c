#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class CImageList;

// A square picture for the demo: a rounded square in a colour with a letter on it.
QImage DemoIcon(int size, const QColor& color, const QString& letter);
// Appends such a picture to an image list of its size.
void AddDemoIcon(CImageList& images, const QColor& color, const QString& letter);
