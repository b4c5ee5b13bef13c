/*
 * Converts words between UTF-8 and one encoding through two iconv handles, one per direction,
 * opened by the constructor and closed by the destructor; Encode and Decode both pass through
 * Convert, which gives an empty result on any failure.
 */
#include "WordCodec.h"

#include <iconv.h>

namespace {

constexpr char kUtf8[] = "UTF-8";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

QByteArray Convert(void* converter, const QByteArray& input)
{
    auto* handle = static_cast<iconv_t>(converter);
    // Resets any shift state left on the reused handle by an earlier call.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    // Room for four output bytes per input byte plus eight, so a 5-byte input gets 28.
    QByteArray output(input.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char* out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    if (iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
        return {};
    output.truncate(output.size() - static_cast<qsizetype>(outLeft));
    return output;
}

} // namespace

CWordCodec::CWordCodec(const QByteArray& encoding) : m_encoding(encoding)
{
    iconv_t to = iconv_open(encoding.constData(), kUtf8);
    iconv_t from = iconv_open(kUtf8, encoding.constData());
    // If either direction fails, the one that did open is closed and both become UTF-8 to UTF-8
    // handles.
    if (to == kNoConverter || from == kNoConverter) {
        if (to != kNoConverter)
            iconv_close(to);
        if (from != kNoConverter)
            iconv_close(from);
        m_encoding = kUtf8;
        to = iconv_open(kUtf8, kUtf8);
        from = iconv_open(kUtf8, kUtf8);
    }
    m_toEncoding = to;
    m_fromEncoding = from;
}

CWordCodec::~CWordCodec()
{
    iconv_close(static_cast<iconv_t>(m_toEncoding));
    iconv_close(static_cast<iconv_t>(m_fromEncoding));
}

QByteArray CWordCodec::Encode(const QString& word) const
{
    return Convert(m_toEncoding, word.toUtf8());
}

QString CWordCodec::Decode(const QByteArray& bytes) const
{
    return QString::fromUtf8(Convert(m_fromEncoding, bytes));
}
