/*
 * Loads the contact list's colour theme from an XML file, trying the profile's copy before the
 * program's, over defaults set in the constructor. The root's children set the list background and
 * the colour sets of groups, contacts and meta-contacts, each in a normal and a selected state. A
 * colour that is absent or unreadable keeps its previous value. Gradient and border colours are
 * stored as written, while text colours get red and blue swapped. Rounding and pen width are
 * clamped.
 */
#include "ContactListTheme.h"

#include "LogSink.h"
#include "XmlParser.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

const QString kThemeFile = QStringLiteral("contactListTheme.xml");
// A theme file is outside input: corners and borders stay within what an item of the list can show.
constexpr int kMaxRounding = 64;
constexpr double kMaxPen = 16.0;
constexpr double kDefaultPen = 1.5;

// Theme colours are written as hexadecimal numbers; RRGGBB text colours become the 0xBBGGRR of a COLORREF.
bool ReadHex(const QString& value, uint32_t& out)
{
    if (value.isEmpty())
        return false;
    bool ok = false;
    const uint32_t number = value.toUInt(&ok, 16);
    if (!ok)
        return false;
    out = number;
    return true;
}

// The low and high bytes trade places, and anything above 24 bits is dropped: 0x112233 becomes
// 0x332211.
COLORREF SwapRedBlue(uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

void ReadTextColor(const QString& value, COLORREF& color)
{
    uint32_t number = 0;
    if (ReadHex(value, number))
        color = SwapRedBlue(number);
}

// Children with unknown types are skipped. Unlike the colours, rounding, vertical and pen are
// reset on every call, to their defaults when the attribute is absent.
void ApplyState(const CXmlElement& state, ContactColorSet& set)
{
    for (const CXmlElement& child : state.children) {
        const QString type = child.GetAttribute(QStringLiteral("type"), QString());
        const QString value = child.GetAttribute(QStringLiteral("value"), QString());
        if (type == u"start")
            ReadHex(value, set.start);
        else if (type == u"end")
            ReadHex(value, set.end);
        else if (type == u"border")
            ReadHex(value, set.border);
        else if (type == u"text")
            ReadTextColor(value, set.text);
        else if (type == u"description")
            ReadTextColor(value, set.descriptionText);
    }
    // A rounding of "100" becomes 64, and text that is not a number reads as 0.
    set.rounding =
        std::clamp(state.GetAttribute(QStringLiteral("rounding"), QStringLiteral("3")).toInt(), 0, kMaxRounding);
    // Non-numeric text reads as 0, which gives a horizontal gradient.
    set.vertical = state.GetAttribute(QStringLiteral("vertical"), QStringLiteral("1")).toInt();
    const double pen = state.GetAttribute(QStringLiteral("pen"), QStringLiteral("1.5")).toDouble();
    // Text that is not a number reads as 0.0 and stays 0. Only a non-finite value falls back to
    // 1.5.
    set.pen = std::isfinite(pen) ? std::clamp(pen, 0.0, kMaxPen) : kDefaultPen;
}

// The first file that opens wins. found separates a missing file from one that opened and is
// empty.
QByteArray ReadThemeFile(const QString& profileDir, const QString& programDir, bool& found)
{
    for (const QString& path :
         {profileDir + QStringLiteral("userTheme/") + kThemeFile, programDir + QStringLiteral("theme/") + kThemeFile}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            found = true;
            return file.readAll();
        }
    }
    found = false;
    return {};
}

} // namespace

// Like ReadTextColor, but it tells the caller whether the value was read.
bool ReadThemeTextColor(const QString& value, COLORREF& color)
{
    uint32_t number = 0;
    if (!ReadHex(value, number))
        return false;
    color = SwapRedBlue(number);
    return true;
}

void ReadThemeColorGroup(const CXmlElement& group, ContactColorSet& set)
{
    ApplyState(group, set);
}

// Defaults for all six sets, in place before Load, so a theme file need only name what it changes.
CContactListTheme::CContactListTheme()
{
    Set(Group, false) = {0xFFF2F5FA, 0xFFDDE5F0, 0xFFC3CFDF, 0x5A3A1E, 0x8A7A6A, 3, 1, 1.0};
    Set(Group, true) = {0xFFCFE0F7, 0xFFA9C6EE, 0xFF7FA4D8, 0x3A1E0A, 0x6A5A4A, 3, 1, 1.0};
    Set(Contact, false) = {0, 0, 0, 0x202020, 0x8C8C8C, 3, 1, 1.5};
    Set(Contact, true) = {0xFFE9F1FC, 0xFFD2E2F8, 0xFF9DBBE4, 0x101010, 0x707070, 4, 1, 1.0};
    Set(Meta, false) = {0, 0, 0, 0x302018, 0x8C8C8C, 3, 1, 1.5};
    Set(Meta, true) = {0xFFEDEAF9, 0xFFD8D2F2, 0xFFAAA0DC, 0x200818, 0x707070, 4, 1, 1.0};
}

// A missing file logs an error and answers false. A file that parses to nothing keeps the defaults
// but still answers true. Only the first root is applied.
bool CContactListTheme::Load(const QString& profileDir, const QString& programDir)
{
    bool found = false;
    const QByteArray text = ReadThemeFile(profileDir, programDir, found);
    if (!found) {
        CLogSink::WriteLog(
            QString(), QStringLiteral("Masz problem, brakuje pliku 'contactListTheme.xml', przeinstaluj aplikację."),
            -2);
        return false;
    }
    CXmlParser parser;
    const std::vector<CXmlElement> roots = parser.Parse(text.constData());
    if (roots.empty())
        return true;
    CLogSink::WriteLog(QStringLiteral("CCTL"), QStringLiteral("Detected theme profile, processing ..."), 5);
    Apply(roots.front());
    return true;
}

// Only a "color" child of type crBack, which sets the background, and "colorset" children are
// read. Other children are skipped.
void CContactListTheme::Apply(const CXmlElement& root)
{
    for (const CXmlElement& child : root.children) {
        if (child.name == u"color") {
            if (child.GetAttribute(QStringLiteral("type"), QString()) == u"crBack")
                ReadTextColor(child.GetAttribute(QStringLiteral("value"), QString()), background);
        } else if (child.name == u"colorset") {
            ApplyColorSet(child);
        }
    }
}

// An unknown type is ignored. For each state the set looks for a child named "group" whose type
// attribute is "normal" or "selected", and a state with no such child keeps its current colours.
void CContactListTheme::ApplyColorSet(const CXmlElement& element)
{
    const QString type = element.GetAttribute(QStringLiteral("type"), QString());
    Kind kind;
    if (type == u"group")
        kind = Group;
    else if (type == u"contact")
        kind = Contact;
    else if (type == u"meta")
        kind = Meta;
    else
        return;
    for (const bool selected : {false, true}) {
        const QString state = selected ? QStringLiteral("selected") : QStringLiteral("normal");
        const CXmlElement found = element.GetChildByAttribute(QStringLiteral("group"), QStringLiteral("type"), state);
        if (found.valid != 0 || !found.name.isEmpty())
            ApplyState(found, Set(kind, selected));
    }
}
