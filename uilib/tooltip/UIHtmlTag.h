#pragma once

#include <QString>

#include <vector>

struct HTML_ATTRIBUTE
{
    QString name;
    QString value;
};

// Reading the markup's tags: a tag runs from "<" to the next ">"; its name is everything up to the first blank or
// "=", its attribute text the rest without leading blanks. Names compare exactly, with case.
class CUIHtmlTag
{
public:
    // The tag whose text between the angle brackets is `inside`.
    static CUIHtmlTag Parse(const QString& inside);

    // Attributes one after the other: skip to a letter, digit or "."; the name runs to a blank or "="; after an "="
    // (blanks allowed around it) the value is quoted with apostrophes or quotation marks, or runs to the next blank.
    static std::vector<HTML_ATTRIBUTE> ReadAttributes(const QString& text);

    bool IsClosing() const { return name.startsWith(u'/'); }
    // The name without the closing "/".
    QString BaseName() const { return IsClosing() ? name.mid(1) : name; }
    // The N of "<br=N>" and "<t=N>": the number after a leading "=", or `fallback`.
    int Count(int fallback) const;

    QString name;
    QString attributes;
    // Length of the whole tag text from "<" to ">" inclusive.
    qsizetype length = 0;
};
