#include "HttpCodePage.h"

#include <QString>

#include <cerrno>
#include <string>

#include <iconv.h>

namespace Plexa {

namespace {

class Converter
{
public:
    Converter(const std::string& to, const std::string& from) : m_handle(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter()
    {
        if (IsOpen())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `input`. A UTF-16 character the target cannot hold (one unit, or a surrogate pair) becomes
    // `replacement` when one is given; otherwise, and for any other fault, the conversion fails.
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
            if (result != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            if (errno != EILSEQ || replacement == nullptr || inLeft < 2)
                return std::nullopt;
            output += replacement;
            const size_t skipped = IsHighSurrogate(in) && inLeft >= 4 ? 4 : 2;
            in += skipped;
            inLeft -= skipped;
        }
        return output;
    }

private:
    static bool IsHighSurrogate(const char* utf16le)
    {
        const auto high = static_cast<unsigned char>(utf16le[1]);
        return high >= 0xD8 && high <= 0xDB;
    }

    iconv_t m_handle;
};

std::string IconvName(uint32_t codePage)
{
    return "CP" + std::to_string(codePage);
}

} // namespace

bool IsRefusedCodePage(uint32_t codePage)
{
    return codePage == kCodePageUtf8 || codePage == kCodePageUtf7;
}

std::optional<std::string> WideToAnsi(std::u16string_view text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (codePage == kCodePageAnsi)
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    Converter converter(IconvName(codePage), "UTF-16LE");
    if (!converter.IsOpen())
        return std::nullopt;
    return converter.Run(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2), "?");
}

std::optional<std::u16string> AnsiToWide(std::string_view text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (codePage == kCodePageAnsi)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
    Converter converter("UTF-16LE", IconvName(codePage));
    if (!converter.IsOpen())
        return std::nullopt;
    const std::optional<std::string> bytes = converter.Run(text, nullptr);
    if (!bytes)
        return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t*>(bytes->data()), bytes->size() / 2);
}

} // namespace Plexa
