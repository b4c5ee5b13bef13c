#pragma once

// How a failed comparison prints Qt's strings: as text, where GoogleTest would print each QChar's bytes. GoogleTest
// finds these by argument-dependent lookup, so they live in the global namespace beside Qt's classes; every test
// source sees them (cmake/ZaqTargets.cmake).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace qt_printers {

// A character as it reads inside the quotes: letters of any script as they are, the characters that would not show
// or would pass for a plain blank as escapes (a non-breaking space as \u00A0).
inline void PrintCodePoint(char32_t code, std::ostream* out)
{
    switch (code) {
    case U'"':
        *out << "\\\"";
        return;
    case U'\\':
        *out << "\\\\";
        return;
    case U'\n':
        *out << "\\n";
        return;
    case U'\r':
        *out << "\\r";
        return;
    case U'\t':
        *out << "\\t";
        return;
    default:
        break;
    }
    if (code == U' ' || (QChar::isPrint(code) && !QChar::isSpace(code))) {
        *out << QString::fromUcs4(&code, 1).toStdString();
        return;
    }
    const bool wide = code > 0xFFFF;
    *out << (wide ? "\\U" : "\\u")
         << QString::number(code, 16).toUpper().rightJustified(wide ? 8 : 4, u'0').toStdString();
}

} // namespace qt_printers

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"';
    for (qsizetype index = 0; index < text.size(); ++index) {
        char32_t code = text[index].unicode();
        if (QChar::isHighSurrogate(code) && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[index], text[index + 1]);
            ++index;
        }
        qt_printers::PrintCodePoint(code, out);
    }
    *out << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (qsizetype index = 0; index < texts.size(); ++index) {
        *out << (index == 0 ? " " : ", ");
        PrintTo(texts[index], out);
    }
    *out << (texts.isEmpty() ? "}" : " }");
}

// As GoogleTest prints a std::string: escapes for what is not printable ASCII, and the text once more where the bytes
// are UTF-8.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << testing::PrintToString(bytes.toStdString());
}
