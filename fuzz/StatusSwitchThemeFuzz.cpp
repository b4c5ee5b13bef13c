// A status-box theme file as it may be found in a theme folder. Any bytes must apply without harm, and what they set
// stays drawable: window colours are colour values, corners and borders keep within their limits.
#include "StatusCtrlTheme.h"
#include "ThemeChecks.h"
#include "XmlParser.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<CXmlElement> roots = CXmlParser().Parse(content.constData());
    if (roots.empty())
        return 0;
    CStatusCtrlTheme theme;
    theme.Apply(roots.front());
    for (const COLORREF color : {theme.crBackStart, theme.crBackEnd, theme.crTextBorder, theme.crAvaBorder})
        if (color > 0xFFFFFF)
            Fail("a window colour is no colour value");
    for (const StatusColorSet* set : {&theme.dropDown, &theme.expander, &theme.main})
        for (const ContactColorSet* group : {&set->normal, &set->selected, &set->hover})
            CheckColorSet(*group);
    return 0;
}
