// A contact-list theme file as it may be found in a theme folder. Any bytes must apply without harm, and what they
// set stays drawable: text colours are colour values, corners and borders keep within their limits.
#include "ContactListTheme.h"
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
    CContactListTheme theme;
    theme.Apply(roots.front());
    if (theme.background > 0xFFFFFF)
        Fail("the background is no colour value");
    for (const auto kind : {CContactListTheme::Group, CContactListTheme::Contact, CContactListTheme::Meta})
        for (const bool selected : {false, true})
            CheckColorSet(theme.Set(kind, selected));
    return 0;
}
