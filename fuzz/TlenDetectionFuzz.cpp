// Answers of the server-detection and advert-rotation services, as any web server may give them. The input is the
// answer's body.
//
// Checks: nothing crashes; a server is learned only from a whole answer whose first element's "s" has at least 5
// characters, and the own address is then that element's "i".
#include "FuzzFail.h"
#include "4Starters.h"
#include "FakeHost.h"

#include "XmlBalanceCheck.h"
#include "XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FakeHost host;
    C4Starters starters(TlenConfig{});
    starters.TakeAdvertAnswer(answer);
    starters.TakeServerAnswer(answer);

    const QString text = QString::fromUtf8(answer);
    std::vector<CXmlElement> elements;
    if (CXmlBalanceCheck().IsComplete(text))
        elements = CXmlParser().ParseText(text, false);
    const QString server = elements.empty() ? QString() : elements[0].GetAttribute(QStringLiteral("s"), QString());
    const bool learned = server.size() >= 5;
    if ((starters.ServerCount() == 1) != learned)
        Fail("a server was learned from an answer that names none, or none from one that does");
    if (learned && starters.GetOwnAddress() != elements[0].GetAttribute(QStringLiteral("i"), QString()) &&
        !elements[0].GetAttribute(QStringLiteral("i"), QString()).isEmpty())
        Fail("the own address is not the answer's");
    return 0;
}
