#pragma once

#include "WinDef.h"

#include <QString>

#include <array>
#include <cstdint>

class CXmlElement;

// The colours of one kind of list item in one state: the background gradient (0xAARRGGBB), the text colours
// (0xBBGGRR), the rounding of the corners, the gradient's direction and the border's width.
struct ContactColorSet
{
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t border = 0;
    COLORREF text = 0;
    COLORREF descriptionText = 0x808080;
    int rounding = 3;
    int vertical = 1;
    double pen = 1.5;

    bool HasBackground() const { return ((start | end | border) & 0xFF000000u) != 0; }
};

// An RRGGBB text of a theme file as a window colour (0xBBGGRR); an empty or unreadable text changes nothing (false).
bool ReadThemeTextColor(const QString& value, COLORREF& color);
// One "group" element of a theme's colour set: its colour elements ("start", "end", "border" as 0xAARRGGBB, "text",
// "description" as RRGGBB) and its "rounding", "vertical" and "pen" attributes (defaults 3, 1, 1.5).
void ReadThemeColorGroup(const CXmlElement& group, ContactColorSet& set);

// The contact list's theme: its background colour and the six colour sets (group, contact and meta-contact, each
// normal and selected), read from "contactListTheme.xml". What the file does not mention keeps its value.
class CContactListTheme
{
public:
    enum Kind
    {
        Group,
        Contact,
        Meta
    };

    CContactListTheme();

    // "userTheme/contactListTheme.xml" under the profile folder, else "theme/contactListTheme.xml" under the program
    // folder (both ending with '/'); false when neither opens, which is logged for the user.
    bool Load(const QString& profileDir, const QString& programDir);
    // Applies the theme file's root element.
    void Apply(const CXmlElement& root);

    const ContactColorSet& Set(Kind kind, bool selected) const { return m_sets[Index(kind, selected)]; }
    ContactColorSet& Set(Kind kind, bool selected) { return m_sets[Index(kind, selected)]; }

    COLORREF background = 0xFFFFFF;

private:
    static size_t Index(Kind kind, bool selected) { return static_cast<size_t>(kind) * 2 + (selected ? 1 : 0); }
    void ApplyColorSet(const CXmlElement& element);

    std::array<ContactColorSet, 6> m_sets;
};
