// A "*.pbook.xml" phone-book file, which the user may bring from anywhere. Any bytes must parse without harm, into
// no more entries than the text has elements.
#include "FuzzFail.h"
#include "SmsPhoneBook.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser reads a zero-terminated text.
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<SmsPhoneBookEntry> entries = ParsePhoneBook(content);
    if (static_cast<qsizetype>(entries.size()) > content.count('<'))
        Fail(QStringLiteral("more entries than elements"));
    return 0;
}
