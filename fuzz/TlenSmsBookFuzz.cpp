// The "smsbook.dat" phone book of another Tlen client, which the user may bring from anywhere. Any bytes must read
// without harm, into no more entries than the unscrambled text has elements.
#include "FuzzFail.h"
#include "SmsBookReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<SmsBookEntry> entries = ReadSmsBook(file);
    if (static_cast<qsizetype>(entries.size()) > UnscrambleSmsBook(file).count('<'))
        Fail(QStringLiteral("more entries than elements"));
    return 0;
}
