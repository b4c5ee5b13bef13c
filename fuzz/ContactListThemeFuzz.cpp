// A contact-list theme file as it may be found in a theme folder. Any bytes must apply without harm, and what they
// set stays drawable: text colours are colour values, corners and borders keep within their limits.
#include "ContactListTheme.h"
#include "XmlParser.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckSet(const ContactColorSet& set)
{
    if (set.text > 0xFFFFFF || set.descriptionText > 0xFFFFFF)
        Fail("a text colour is no colour value");
    if (set.rounding < 0 || set.rounding > 64)
        Fail("a rounding outside its limits");
    if (!std::isfinite(set.pen) || set.pen < 0 || set.pen > 16)
        Fail("a pen width outside its limits");
}

} // namespace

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
            CheckSet(theme.Set(kind, selected));
    return 0;
}
