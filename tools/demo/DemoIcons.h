#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// A square picture for the demo: a rounded square in a colour with a letter on it.
QImage DemoIcon(int size, const QColor& color, const QString& letter);
