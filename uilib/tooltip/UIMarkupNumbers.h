#pragma once

#include <QString>

// Number helpers shared by the markup's style sheet and layout.
namespace uimarkup {

// a x b / c rounded half away from zero, in 64 bits, clamped to int; -1 when c is 0.
int MulDiv(int a, int b, int c);

// The text read as a C number whose base follows from its prefix (decimal; "0x" hexadecimal; a leading 0 octal),
// up to the first character that does not belong to it; 0 when it does not start with one. Clamped to int.
int ReadNumber(const QString& text);

// The value of the leading decimal digits (after blanks and a sign), 0 when there are none. Clamped to int.
int LeadingNumber(const QString& text);

int ClampToInt(long long value);

// Positions and sizes of a layout stay within this many pixels either way, so that adding a few lengths to them
// never leaves int.
constexpr long long kMaxCoordinate = 1LL << 28;

int ClampCoordinate(long long value);
int SaturatedAdd(int a, long long b);

} // namespace uimarkup
