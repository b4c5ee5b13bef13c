/*
 * Converts text between encodings with iconv, through a class that owns the descriptor and drains
 * output through a fixed buffer. ConvertCodePage opens one descriptor per call. wtoi2 and i2tow
 * apply it between a QString's UTF-16 units and ISO-8859-2 bytes, and only wtoi2 replaces
 * characters it cannot map.
 */
#include "CodePage.h"

#include <cerrno>

#include <iconv.h>

namespace {

constexpr const char* kIso88592 = "ISO-8859-2";
constexpr const char* kUtf16 = "UTF-16LE";

class Converter
{
public:
    Converter(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Converter()
    {
        if (IsOpen())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open answers (iconv_t)-1 when it fails.
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> Run(std::string_view input, const char* replacement)
    {
        std::string output;
        char buffer[4096];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof(buffer);
            const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            // E2BIG only means the buffer filled. What was written is already appended, so the
            // loop retries with an empty buffer.
            if (result != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            // With fewer than two bytes left there is no whole UTF-16 unit to skip; an incomplete
            // sequence (EINVAL) also fails here.
            if (errno != EILSEQ || replacement == nullptr || inLeft < 2)
                return std::nullopt;
            output += replacement;
            // A high surrogate with its partner is skipped as four bytes, and any other unit as
            // two.
            const size_t skipped = IsHighSurrogate(in) && inLeft >= 4 ? 4 : 2;
            in += skipped;
            inLeft -= skipped;
        }
        return output;
    }

private:
    static bool IsHighSurrogate(const char* utf16le)
    {
        // In little-endian UTF-16 the second byte is the unit's high byte, and 0xD8 to 0xDB there
        // marks a high surrogate.
        const auto high = static_cast<unsigned char>(utf16le[1]);
        return high >= 0xD8 && high <= 0xDB;
    }

    iconv_t m_handle;
};

} // namespace

std::optional<std::string> ConvertCodePage(std::string_view input, const char* to, const char* from,
                                           const char* replacement)
{
    Converter converter(to, from);
    if (!converter.IsOpen())
        return std::nullopt;
    return converter.Run(input, replacement);
}

QByteArray wtoi2(const QString& text)
{
    // The string's UTF-16 units are read as raw bytes, two per unit.
    const std::string_view utf16(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2);
    const std::optional<std::string> bytes = ConvertCodePage(utf16, kIso88592, kUtf16, "?");
    return bytes ? QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())) : QByteArray();
}

QString i2tow(const QByteArray& bytes)
{
    const std::optional<std::string> utf16 = ConvertCodePage(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), kUtf16, kIso88592, nullptr);
    if (!utf16)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16->data()),
                              static_cast<qsizetype>(utf16->size() / 2));
}
