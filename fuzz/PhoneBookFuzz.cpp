// A "*.pbook.xml" phone-book file, which the user may bring from anywhere. Any bytes must parse without harm, into
// no more entries than the text has elements.
#include "SmsPhoneBook.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser reads a zero-terminated text.
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<SmsPhoneBookEntry> entries = ParsePhoneBook(content);
    if (static_cast<qsizetype>(entries.size()) > content.count('<')) {
        std::fprintf(stderr, "more entries than elements\n");
        std::abort();
    }
    return 0;
}
