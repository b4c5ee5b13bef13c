/*
 * Fills the host's fixed-size UTF-16 buffers from Qt text, cut to fit and then ended.
 */
#include "OptionsPage.h"

#include <algorithm>

void CopyToBuffer(const QString& text, char16_t* buffer, qsizetype capacity)
{
    // With capacity 4 and "hello", length is 3, so "hel" is copied and then the ending 0.
    const qsizetype length = std::min(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, buffer);
    buffer[length] = 0;
}
