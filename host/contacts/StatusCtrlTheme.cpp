/*
 * Holds the status control's colour theme. The constructor sets the built-in colours. Load opens
 * the profile's theme file, else the program's, parses it and passes the first root element to
 * Apply. Apply sends each <color> child to ApplyColor and each <colorset> child to ApplyColorSet.
 * Those two write only the fields the file names, so every other value keeps what it had.
 */
#include "StatusCtrlTheme.h"

#include "LogSink.h"
#include "XmlParser.h"

#include <QFile>

namespace {

const QString kThemeFile = QStringLiteral("statusSwitchTheme.xml");

// An absent attribute gives an empty string, so the type comparisons below simply match nothing.
QString Attribute(const CXmlElement& element, const char* name)
{
    return element.GetAttribute(QLatin1String(name), QString());
}

// For each of the three looks, finds the child "group" whose "type" attribute names it and reads
// it into that look; a look with no such group keeps its colours.
void ApplyGroups(const CXmlElement& element, StatusColorSet& set)
{
    const std::pair<const char*, ContactColorSet*> groups[] = {
        {"normal", &set.normal}, {"selected", &set.selected}, {"hover", &set.hover}};
    for (const auto& [type, group] : groups) {
        const CXmlElement found =
            element.GetChildByAttribute(QStringLiteral("group"), QStringLiteral("type"), QLatin1String(type));
        // The lookup counts as found when the returned element is flagged valid or carries a name;
        // anything else leaves the look untouched.
        if (found.valid != 0 || !found.name.isEmpty())
            ReadThemeColorGroup(found, *group);
    }
}

} // namespace

CStatusCtrlTheme::CStatusCtrlTheme()
{
    // These built-in colours replace the header's member defaults and are what the control shows
    // when the file changes nothing.
    crBackStart = 0xFBF6F1;
    crBackEnd = 0xEDE2D7;
    crTextBorder = 0xB9A89A;
    crAvaBorder = 0xA08C7A;
    const ContactColorSet rest{0xFFFCFAF7, 0xFFEEE7DF, 0xFFC9BBAE, 0x3A2A1C, 0x7A6A5C, 4, 1, 1.0};
    const ContactColorSet hot{0xFFFFF9F0, 0xFFF5E6D2, 0xFFD9B894, 0x3A2A1C, 0x7A6A5C, 4, 1, 1.0};
    const ContactColorSet down{0xFFF0DEC6, 0xFFE2C7A4, 0xFFB8926A, 0x2A1A0C, 0x5A4A3C, 4, 1, 1.0};
    // Listed in StatusColorSet's order (normal, selected, hover): the rest set at rest, the down
    // set when pressed and the hot set under the mouse.
    dropDown = {rest, down, hot};
    expander = {rest, down, hot};
    const ContactColorSet panel{0xFFFFFFFF, 0xFFF5F0EA, 0xFFD3C6B9, 0x3A2A1C, 0x7A6A5C, 5, 1, 1.0};
    // The panel uses one set for all three looks, so it does not change with the mouse.
    main = {panel, panel, panel};
}

bool CStatusCtrlTheme::Load(const QString& profileDir, const QString& programDir)
{
    QFile file(profileDir + QStringLiteral("userTheme/") + kThemeFile);
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(programDir + QStringLiteral("theme/") + kThemeFile);
        if (!file.open(QIODevice::ReadOnly)) {
            // Neither file opened: the message is logged, false is returned and every colour keeps
            // its current value.
            CLogSink::WriteLog(
                QString(),
                QStringLiteral("Masz problem, brakuje pliku 'statusSwitchTheme.xml', przeinstaluj aplikację."), -2);
            return false;
        }
    }
    const QByteArray text = file.readAll();
    CXmlParser parser;
    const std::vector<CXmlElement> roots = parser.Parse(text.constData());
    // A file that parses to nothing still counts as loaded: true, with no colour changed.
    if (roots.empty())
        return true;
    CLogSink::WriteLog(QStringLiteral("CSTS"), QStringLiteral("Detected switch profile, processing ..."), 5);
    // Only the first root element is applied; any further roots are ignored.
    Apply(roots.front());
    return true;
}

void CStatusCtrlTheme::Apply(const CXmlElement& root)
{
    // Children are applied in document order, so a later element with the same type overwrites an
    // earlier one; children with other names are skipped.
    for (const CXmlElement& child : root.children) {
        if (child.name == u"color")
            ApplyColor(child);
        else if (child.name == u"colorset")
            ApplyColorSet(child);
    }
}

void CStatusCtrlTheme::ApplyColor(const CXmlElement& element)
{
    const QString type = Attribute(element, "type");
    const QString value = Attribute(element, "value");
    // Maps each accepted "type" to its field; the "value" text goes to ReadThemeTextColor for that
    // field only, and an unknown type changes nothing.
    const std::pair<const char16_t*, COLORREF*> colors[] = {{u"crBackStart", &crBackStart},
                                                            {u"crBackEnd", &crBackEnd},
                                                            {u"crTextBorder", &crTextBorder},
                                                            {u"crAvaBorder", &crAvaBorder}};
    for (const auto& [name, color] : colors)
        if (type == name)
            ReadThemeTextColor(value, *color);
}

void CStatusCtrlTheme::ApplyColorSet(const CXmlElement& element)
{
    const QString type = Attribute(element, "type");
    // An unknown set type matches no entry, so its groups are never read.
    const std::pair<const char16_t*, StatusColorSet*> sets[] = {
        {u"dropDown", &dropDown}, {u"expander", &expander}, {u"main", &main}};
    for (const auto& [name, set] : sets)
        if (type == name)
            ApplyGroups(element, *set);
}
