/*
 * Builds a multipart/form-data POST and sends it through CHttpToolW's internet handles.
 * BeginUpload walks the parameters once to open every file and add up the exact body length, opens
 * the session, connection and request, and sends the headers with that length. Each later Proceed
 * call writes one piece, counted in m_live: a part header, up to 1024 bytes of a value or file, or
 * the closing line. When the posted count reaches the total, Proceed ends the request and passes
 * the three handles to a CHttpResponseT. Parts go out in m_params' iteration order, the order
 * ComputeBodyLength used to fill m_files, and any exception while uploading closes everything
 * through EndPostContext before rethrowing.
 */
#include "HttpClientT.h"

#include "HttpClientException.h"
#include "HttpCodePage.h"
#include "HttpEncoderW.h"
#include "HttpUrlAnalyzerT.h"

#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <unistd.h>

namespace Plexa {

namespace {

constexpr char16_t kDefaultAgent[] = u"Plexa HTTP Client Class";
// When the constructor cannot make or convert a boundary, Boundary returns this string and
// ContentType returns kDefaultContentType, which carries the same boundary.
constexpr char kDefaultBoundary[] = "----PLEXA-FB3B405B7EAE495aB0C0295C54D4E096-";
constexpr char kDefaultContentType[] = "multipart/form-data; boundary=----PLEXA-FB3B405B7EAE495aB0C0295C54D4E096-";
constexpr DWORD kFlagPragmaNoCache = 0x100;
constexpr DWORD kFlagSecure = 0x800000;
// Most payload bytes that one Proceed call sends.
constexpr uint64_t kChunk = 1024;
constexpr size_t kReadBuffer = 0xE000;
// Fixed bytes of a text part, a file part, the closing line and a body without parts, besides the boundary.
constexpr uint64_t kTextPartBytes = 49;
// A text part is "--", the boundary, "\r\n", "Content-Disposition: form-data; name=\"" (38 bytes),
// the name, "\"", "\r\n\r\n", the value and "\r\n": 2+2+38+1+4+2 = 49. A file part adds ";
// filename=\"" (12), the path, "\"\r\nContent-Type: " (17) and the MIME type: 49+12+17 = 78.
constexpr uint64_t kFilePartBytes = 78;
// The closing line "--" + boundary + "--\r\n" adds 6. A body without parts is "\r\n--", the
// boundary and "--\r\n", which adds 8.
constexpr uint64_t kClosingBytes = 6;
constexpr uint64_t kEmptyBodyBytes = 8;

// Throws 112 instead of wrapping; for example, left = max-3 and right = 4 fails because 4 > 3.
uint64_t CheckedAdd(uint64_t left, uint64_t right)
{
    if (right > std::numeric_limits<uint64_t>::max() - left)
        ThrowHttpError(112);
    return left + right;
}

std::optional<std::u16string> MakeBoundary()
{
    // A null id gives nullopt, which makes the constructor fall back to the default boundary.
    const QUuid guid = QUuid::createUuid();
    if (guid.isNull())
        return std::nullopt;
    char text[64];
    // Each field of the id is written as fixed-width hex, so the text always has the same length,
    // well inside the 64-byte buffer.
    std::snprintf(text, sizeof(text), "----VORNA-%.08x%.04x%.04x%.02x%.02x%.02x%.02x%.02x%.02x%.02x%.02x-", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    // Widens each byte to one UTF-16 unit; the formatted text is ASCII only.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Clearing bit 0x20 of each unit folds lower-case ASCII to upper case, so "https" and "HttpS" both
// match. Any length other than 5 fails at once.
bool IsHttps(std::u16string_view scheme)
{
    if (scheme.size() != 5)
        return false;
    const std::u16string_view https = u"HTTPS";
    for (size_t i = 0; i < 5; ++i)
        if ((scheme[i] & ~0x20) != https[i])
            return false;
    return true;
}

std::u16string_view Slice(const char16_t* url, uint32_t offset, uint32_t length)
{
    return std::u16string_view(url + offset, length);
}

std::string Ansi(const char16_t* text)
{
    // Null becomes empty text, and a failed conversion gives an empty string instead of an error.
    return CHttpToolW::Unicode2Ansi(text != nullptr ? text : u"", kCodePageAnsi).value_or(std::string());
}

bool IsFile(const CHttpClientMapT::Entry& entry)
{
    return (entry.flags & CHttpClientT::kFileParam) != 0;
}

const char16_t* ValueOf(const CHttpClientMapT::Entry& entry)
{
    return entry.value ? entry.value->c_str() : nullptr;
}

} // namespace

CHttpClientT::CHttpClientT()
{
    // m_boundary and m_boundaryAnsi stay paired: if either step fails, both are left empty and
    // m_contentType is never set, so Boundary and ContentType use the defaults.
    m_boundary = MakeBoundary();
    if (m_boundary)
        m_boundaryAnsi = WideToAnsi(*m_boundary, kCodePageAnsi);
    if (!m_boundaryAnsi) {
        m_boundary.reset();
        return;
    }
    m_contentType = u"multipart/form-data; boundary=" + *m_boundary;
}

CHttpClientT::~CHttpClientT()
{
    // Closes the files and handles of an upload that was begun but never finished through Proceed.
    EndPostContext();
}

std::string CHttpClientT::Boundary() const
{
    return m_boundaryAnsi.value_or(kDefaultBoundary);
}

std::string CHttpClientT::ContentType() const
{
    if (!m_contentType)
        return kDefaultContentType;
    return WideToAnsi(*m_contentType, kCodePageAnsi).value_or(kDefaultContentType);
}

void CHttpClientT::SetUserAgent(const char16_t* agent)
{
    if (agent == nullptr)
        m_userAgent.reset();
    else
        m_userAgent = std::u16string(agent);
}

// Parameters are frozen while an upload is active, because ComputeBodyLength has already counted
// them and m_files is indexed by their order.
void CHttpClientT::AddParam(const char16_t* name, const char16_t* value, uint32_t flags)
{
    if (m_live.IsActive())
        ThrowUsage(u"CHttpClientT::AddParam: It is not allowed to call this method if the POST context is active.");
    m_params.Add(name, value, flags);
}

void CHttpClientT::QueryPostStat(CHttpPostStatT& stat) const
{
    // Between BeginUpload and the first Proceed, the live stat has no current entry. m_snapshot
    // already has the first parameter started, so the caller sees its name and size before any
    // byte is sent. With no parameters, or once PostedCount is nonzero, the live stat is reported.
    const bool beforeFirstProceed = m_live.IsActive() && m_live.TotalCount() != 0 && m_live.PostedCount() == 0;
    stat.CopyFrom(beforeFirstProceed ? m_snapshot : m_live);
}

void CHttpClientT::BeginUpload(const char16_t* url, DWORD flags)
{
    // Drops any earlier upload, so its handles and files are closed before new ones are opened.
    EndPostContext();
    try {
        uint64_t actualTotal = 0;
        uint64_t payloadTotal = 0;
        uint32_t fileCount = 0;
        // Must come before the request is opened: SendRequestEx needs the exact length, and this
        // call also opens the files into m_files.
        ComputeBodyLength(actualTotal, payloadTotal, fileCount);
        // SendRequestEx takes the length as 32 bits, so a larger body is refused with 112.
        if (actualTotal > std::numeric_limits<uint32_t>::max())
            ThrowHttpError(112);
        m_hInternet = CHttpToolW::OpenInternet(m_userAgent ? m_userAgent->c_str() : kDefaultAgent,
                                               INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        OpenConnection(url);
        OpenRequest(url, flags);
        const std::string contentType = ContentType();
        // Widens each ANSI byte to one UTF-16 unit for AddHeader.
        const std::u16string wideContentType(contentType.begin(), contentType.end());
        CHttpToolW::AddHeader(m_hRequest, u"Content-Type", wideContentType.c_str(), kCodePageAnsi);
        CHttpToolW::SendRequestEx(m_hRequest, static_cast<uint32_t>(actualTotal));
        // Start clears the stat, so PostedCount is 0 and no entry is current until the first
        // Proceed calls StartNextParam.
        m_live.Start(actualTotal, payloadTotal, m_params.Count(), fileCount);
        if (!m_params.IsEmpty()) {
            m_snapshot.CopyFrom(m_live);
            const CHttpClientMapT::Entry& first = m_params.begin()->second;
            // This is the first parameter in iteration order. If it is a file, it is also the
            // first file, so its slot is m_files.front(). A file that failed to open counts as 0
            // bytes.
            const uint64_t size =
                IsFile(first)
                    ? (m_files.front().handle == INVALID_HANDLE_VALUE
                           ? 0
                           : CHttpToolW::GetFileSize(m_files.front().handle, ValueOf(first) ? ValueOf(first) : u""))
                    : CHttpEncoderW::AnsiEncodeLen(ValueOf(first), kCodePageAnsi);
            m_snapshot.StartNewEntry(first.name.c_str(), size, IsFile(first), ValueOf(first));
        }
    } catch (...) {
        EndPostContext();
        throw;
    }
}

void CHttpClientT::ComputeBodyLength(uint64_t& actualTotal, uint64_t& payloadTotal, uint32_t& fileCount)
{
    const uint64_t boundary = Boundary().size();
    // The first pass only counts files, so m_files is sized before the second pass fills it by
    // index.
    fileCount = 0;
    for (const auto& [key, entry] : m_params)
        if (IsFile(entry))
            ++fileCount;
    m_files.assign(fileCount, FileSlot{});
    actualTotal = 0;
    payloadTotal = 0;
    size_t file = 0;
    // Must iterate in the order StartNextParam uses later, so the nth file here matches slot n
    // there. Example: a 40-byte boundary and one text part with name "a" and value "xyz" give
    // 40+49+1+3 = 93, plus 40+6 for the closing line, 139 in all; payloadTotal is 3.
    for (const auto& [key, entry] : m_params) {
        const uint64_t name = CHttpEncoderW::AnsiEncodeLen(entry.name.c_str(), kCodePageAnsi);
        if (!IsFile(entry)) {
            const uint64_t value = CHttpEncoderW::AnsiEncodeLen(ValueOf(entry), kCodePageAnsi);
            actualTotal = CheckedAdd(actualTotal, CheckedAdd(boundary + kTextPartBytes + name, value));
            payloadTotal = CheckedAdd(payloadTotal, value);
            continue;
        }
        const char16_t* path = ValueOf(entry) != nullptr ? ValueOf(entry) : u"";
        FileSlot& slot = m_files[file++];
        // A file that fails to open keeps INVALID_HANDLE_VALUE and counts as 0 bytes, so its part
        // is sent with an empty body.
        slot.handle = CHttpToolW::OpenFile(path);
        const uint64_t size = slot.handle == INVALID_HANDLE_VALUE ? 0 : CHttpToolW::GetFileSize(slot.handle, path);
        slot.mimeType = CHttpToolW::GetMimeType(slot.handle, kCodePageAnsi);
        const uint64_t fixed =
            boundary + kFilePartBytes + name + CHttpEncoderW::AnsiEncodeLen(path, kCodePageAnsi) + slot.mimeType.size();
        actualTotal = CheckedAdd(actualTotal, CheckedAdd(fixed, size));
        payloadTotal = CheckedAdd(payloadTotal, size);
    }
    actualTotal = CheckedAdd(actualTotal, boundary + (m_params.IsEmpty() ? kEmptyBodyBytes : kClosingBytes));
}

void CHttpClientT::OpenConnection(const char16_t* url)
{
    CHttpUrlAnalyzerT analyzer;
    analyzer.Analyze(url, kCodePageAnsi);
    const CHttpUrlAnalyzerT::Result& parts = analyzer.GetResult();
    // A null url and an empty host are both refused with 103. This runs before OpenRequest, which
    // builds a view of url without checking it.
    if (url == nullptr || parts.addressLength == 0)
        ThrowHttpError(103);
    // The default port follows the scheme: 443 for HTTPS, otherwise 80.
    uint32_t port = IsHttps(Slice(url, parts.schemeOffset, parts.schemeLength)) ? 443 : 80;
    if (parts.portLength != 0) {
        // More than five digits cannot be a port. "8080" gives 8080; "70000" passes the length
        // check but exceeds 65535 and throws 107, as does any trailing non-digit.
        if (parts.portLength > 5)
            ThrowHttpError(107);
        const std::string digits = Ansi(std::u16string(Slice(url, parts.portOffset, parts.portLength)).c_str());
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, 10);
        if (end == nullptr || *end != 0 || value > 65535)
            ThrowHttpError(107);
        port = static_cast<uint32_t>(value);
    }
    const std::u16string address(Slice(url, parts.addressOffset, parts.addressLength));
    m_hConnection = CHttpToolW::OpenConnection(m_hInternet, address.c_str(), static_cast<INTERNET_PORT>(port));
}

void CHttpClientT::OpenRequest(const char16_t* url, DWORD flags)
{
    CHttpUrlAnalyzerT analyzer;
    analyzer.Analyze(url, kCodePageAnsi);
    const CHttpUrlAnalyzerT::Result& parts = analyzer.GetResult();
    // The secure flag follows the URL's scheme, whatever flags the caller passed.
    if (IsHttps(Slice(url, parts.schemeOffset, parts.schemeLength)))
        flags |= kFlagSecure;
    const std::u16string_view whole(url);
    std::u16string object;
    // The object is everything from the path offset to the end of the URL. Without a path, "/" is
    // put in front of that remainder.
    if (parts.pathLength != 0)
        object = std::u16string(whole.substr(parts.pathOffset));
    else
        object = u"/" + std::u16string(whole.substr(parts.pathOffset));
    m_hRequest = CHttpToolW::OpenRequest(m_hConnection, u"POST", object.c_str(), flags, nullptr, kCodePageAnsi);
    // The no-cache flag also adds a Cache-Control header.
    if ((flags & kFlagPragmaNoCache) != 0)
        CHttpToolW::AddHeader(m_hRequest, u"Cache-Control", u"no-cache", kCodePageAnsi);
}

std::unique_ptr<CHttpResponseT> CHttpClientT::Proceed()
{
    if (!m_live.IsActive())
        ThrowHttpError(104);
    if (m_hInternet == nullptr)
        ThrowUsage(u"CHttpClientT::_ProceedUploadContext: m_hInternet can not be NULL.");
    if (m_hConnection == nullptr)
        ThrowUsage(u"CHttpClientT::_ProceedUploadContext: m_hConnection can not be NULL.");
    if (m_hRequest == nullptr)
        ThrowUsage(u"CHttpClientT::_ProceedUploadContext: m_hRequest can not be NULL.");
    try {
        // The request is ended only once every counted byte has gone out. That call returns the
        // response and makes m_live inactive, so a later Proceed throws 104.
        if (m_live.ActualPostedByte() == m_live.ActualTotalByte()) {
            CHttpToolW::EndRequest(m_hRequest);
            return _ReleasePostResponse();
        }
        // Otherwise one step is written and null is returned, even if that step sent the last
        // byte; the next call ends the request.
        ProceedOneStep();
        return nullptr;
    } catch (...) {
        // m_params is left untouched, so BeginUpload can run again with the same parameters.
        EndPostContext();
        throw;
    }
}

void CHttpClientT::ProceedOneStep()
{
    const std::string boundary = Boundary();
    // With no parameters, the whole body is written in one step.
    if (m_live.TotalCount() == 0) {
        const std::string body = "\r\n--" + boundary + "--\r\n";
        _WritePost(body.data(), body.size(), false);
    } else if (m_live.CurrParamIsComplete()) {
        if (m_live.PostedCount() == m_live.TotalCount()) {
            const std::string closing = "--" + boundary + "--\r\n";
            _WritePost(closing.data(), closing.size(), false);
        } else {
            StartNextParam();
        }
    } else {
        SendNextChunk();
    }
}

void CHttpClientT::StartNextParam()
{
    // Picks the nth entry in iteration order, where n is the number of parts already started. A
    // multimap has no index, so this walks from the start each time.
    auto entry = m_params.begin();
    std::advance(entry, m_live.PostedCount());
    const CHttpClientMapT::Entry& param = entry->second;
    const std::string name = Ansi(param.name.c_str());
    std::string header = "--" + Boundary() + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    uint64_t size = 0;
    if (IsFile(param)) {
        // Before StartNewEntry, PostedFileCount is the number of earlier files, which is this
        // file's slot index.
        const FileSlot& slot = m_files.at(m_live.PostedFileCount());
        const char16_t* path = ValueOf(param) != nullptr ? ValueOf(param) : u"";
        // The size is read again from the handle; the length announced in the headers came from
        // the size seen in ComputeBodyLength.
        size = slot.handle == INVALID_HANDLE_VALUE ? 0 : CHttpToolW::GetFileSize(slot.handle, path);
        header += "; filename=\"" + Ansi(path) + "\"\r\nContent-Type: " + slot.mimeType + "\r\n\r\n";
    } else {
        const std::optional<std::string> value =
            WideToAnsi(ValueOf(param) != nullptr ? ValueOf(param) : u"", kCodePageAnsi);
        if (!value)
            ThrowHttpError(600, static_cast<uint32_t>(errno));
        // The converted value is kept so that SendNextChunk can send it in slices, starting at
        // CurrParamPostedByte.
        m_currentValue = *value;
        size = m_currentValue.size();
        header += "\r\n\r\n";
    }
    _WritePost(header.data(), header.size(), false);
    m_live.StartNewEntry(param.name.c_str(), size, IsFile(param), ValueOf(param));
    // An empty part gets its trailing CRLF now, because its entry is already complete and no chunk
    // step follows.
    if (size == 0)
        _WritePost("\r\n", 2, false);
}

void CHttpClientT::SendNextChunk()
{
    const uint64_t remaining = m_live.CurrParamRemainByte();
    // At most 1024 bytes per step; for example, 2500 remaining bytes go out as 1024, 1024 and 452.
    const uint64_t count = std::min(kChunk, remaining);
    if (m_live.CurrParamIsFile()) {
        if (!m_readBuffer)
            m_readBuffer = std::make_unique<uint8_t[]>(kReadBuffer);
        // StartNewEntry has already counted this file, hence the minus one.
        const FileSlot& slot = m_files.at(m_live.PostedFileCount() - 1);
        const ssize_t got = read(static_cast<int>(slot.handle), m_readBuffer.get(), count);
        if (got < 0)
            ThrowHttpError(602, static_cast<uint32_t>(errno));
        // A short read, for example from a file that shrank since its size was taken, throws 105.
        if (static_cast<uint64_t>(got) != count)
            ThrowHttpError(105);
        _WritePost(m_readBuffer.get(), count, true);
    } else {
        _WritePost(m_currentValue.data() + m_live.CurrParamPostedByte(), count, true);
    }
    // The part's trailing CRLF follows its last slice within the same step.
    if (count == remaining)
        _WritePost("\r\n", 2, false);
}

void CHttpClientT::_WritePost(const void* data, uint64_t length, bool payload)
{
    if (m_hRequest == nullptr)
        ThrowUsage(u"CHttpClientT::_WritePost: m_hRequest can not be NULL.");
    // Zero-length writes are skipped, so no empty write reaches the request.
    if (length == 0)
        return;
    // InternetWriteFile takes a 32-bit length, and the posted count must not wrap.
    if (length > std::numeric_limits<uint32_t>::max() ||
        m_live.ActualPostedByte() > std::numeric_limits<uint64_t>::max() - length)
        ThrowHttpError(112);
    CHttpToolW::InternetWriteFile(m_hRequest, static_cast<const uint8_t*>(data), static_cast<uint32_t>(length));
    // Payload writes advance the whole-body, payload and current-part counters together; framing
    // bytes advance only the whole-body counter.
    if (payload)
        m_live.AddPostedBytes(length);
    else
        m_live.AddActualPostedBytes(length);
}

std::unique_ptr<CHttpResponseT> CHttpClientT::_ReleasePostResponse()
{
    if (!m_live.IsActive())
        ThrowUsage(u"CHttpClientT::_ReleasePostResponse: The post context is not active.");
    // Ownership of the three handles moves to the response. Nulling the members keeps
    // EndPostContext and the destructor from closing them.
    HINTERNET internet = m_hInternet;
    HINTERNET connection = m_hConnection;
    HINTERNET request = m_hRequest;
    m_hInternet = m_hConnection = m_hRequest = nullptr;
    ReleaseFiles();
    m_live.End();
    return std::make_unique<CHttpResponseT>(internet, connection, request);
}

void CHttpClientT::ReleaseFiles()
{
    for (FileSlot& slot : m_files)
        CHttpToolW::CloseFile(slot.handle);
    m_files.clear();
    m_currentValue.clear();
    m_readBuffer.reset();
}

void CHttpClientT::EndPostContext()
{
    ReleaseFiles();
    m_live.End();
    m_snapshot.End();
    // Closes the innermost handle first: request, then connection, then session.
    CHttpToolW::CloseHandle(m_hRequest);
    CHttpToolW::CloseHandle(m_hConnection);
    CHttpToolW::CloseHandle(m_hInternet);
}

} // namespace Plexa
