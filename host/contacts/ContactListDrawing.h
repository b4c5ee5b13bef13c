#pragma once

#include <QString>

#include <cstdint>

class QPainter;

// A rounded rectangle filled with a linear gradient from `start` to `end` (0xAARRGGBB; top to bottom when
// `vertical`, else left to right) and outlined with a pen of `border` colour and `penWidth`; antialiased. A rounding of
// 0 gives a plain rectangle.
void FillRoundRectGradient(QPainter& painter, int left, int top, int right, int bottom, int rounding, uint32_t start,
                           uint32_t end, uint32_t border, double penWidth, bool vertical);

// The description kept to its first `lines` lines: cut before the line feed that ends line `lines` (and before the
// carriage return in front of it) and followed by "[...]"; a description of no more lines is kept whole.
QString TrimToLines(const QString& description, int lines);

// The width an avatar is drawn with in the list, 32 px high: 36 for a wide picture, else in proportion, at least 10.
int AvatarWidth(int width, int height);
