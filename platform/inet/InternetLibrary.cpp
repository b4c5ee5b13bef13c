/*
 * Fills the WinINet table that zaqGetInternetCalls hands out. Each call looks its handle up in the
 * process-wide table, checks its kind, and then either changes settings or forwards to the
 * CInternetRequest. A session copies the process time-outs, a connection copies its session's
 * settings and adds server, port and credentials, and a request copies its connection's settings,
 * so a later change to a parent does not reach handles already opened. Errors go through the
 * program's SetLastError, so zaqGetInternetCalls must run before any other call.
 */
#include "inet/InternetCalls.h"

#include "crypt/CertificateContext.h"
#include "inet/InternetHandleTable.h"
#include "inet/InternetRequest.h"

#include <QString>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The program's SetLastError, given with the first request for the table.
decltype(&SetLastError) s_setLastError = nullptr;

// Null gives an empty string, so optional text arguments need no separate check.
std::string Narrow(const char16_t* text)
{
    return text == nullptr ? std::string() : QString::fromUtf16(text).toStdString();
}

// The ANSI overload, so that OpenRequest can narrow either character type.
std::string Narrow(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

// A handle of the wrong kind fails like an unknown one, with ERROR_INVALID_HANDLE. The cast relies
// on Kind::Request handles being made only as CInternetRequest.
template <typename Handle> std::shared_ptr<Handle> FindHandle(HINTERNET handle, CInternetHandle::Kind kind)
{
    auto found = CInternetHandleTable::Instance().Find(handle);
    if (!found || found->HandleKind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<Handle>(std::move(found));
}

std::shared_ptr<CInternetRequest> FindRequest(HINTERNET request)
{
    return FindHandle<CInternetRequest>(request, CInternetHandle::Kind::Request);
}

// A null accept array gives no types, and the walk stops at the array's null entry. A null or
// empty verb means GET. The callers drop the version and referrer arguments.
template <typename Char>
HINTERNET OpenRequest(HINTERNET connection, const Char* verb, const Char* objectName, const Char** acceptTypes,
                      DWORD flags, DWORD_PTR context)
{
    auto parent = FindHandle<CInternetHandle>(connection, CInternetHandle::Kind::Connection);
    if (!parent)
        return nullptr;
    std::vector<std::string> accept;
    for (const Char** type = acceptTypes; type != nullptr && *type != nullptr; ++type)
        accept.push_back(Narrow(*type));
    const std::string method = verb == nullptr || *verb == 0 ? std::string("GET") : Narrow(verb);
    return CInternetHandleTable::Instance().Add(
        std::make_shared<CInternetRequest>(parent, method, Narrow(objectName), std::move(accept), flags, context));
}

// A null buffer is refused; an empty string clears the field.
bool SetText(std::string& field, const void* buffer)
{
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    field = Narrow(static_cast<const char16_t*>(buffer));
    return true;
}

// Keeps what Duplicate returns, not the caller's pointer.
bool SetCertificate(std::shared_ptr<const CCertificateContext>& field, const void* buffer)
{
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    field = static_cast<PCCERT_CONTEXT>(buffer)->Duplicate();
    return true;
}

// Copies the first sizeof(DWORD) bytes; a longer buffer is accepted and the rest is ignored.
bool SetMilliseconds(DWORD& field, const void* buffer, DWORD bufferLength)
{
    if (buffer == nullptr || bufferLength < sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::memcpy(&field, buffer, sizeof(DWORD));
    return true;
}

// The time-outs set through a null handle: those of every session opened afterwards.
struct ProcessTimeouts
{
    std::mutex lock;
    // Only the three time-outs are read from here.
    CInternetHandle::Settings values;
};

ProcessTimeouts& Defaults()
{
    static ProcessTimeouts defaults;
    return defaults;
}

// Any other option on a null handle fails with ERROR_INVALID_HANDLE. Sessions already opened keep
// their own copies.
BOOL SetProcessTimeout(DWORD option, const void* buffer, DWORD bufferLength)
{
    ProcessTimeouts& defaults = Defaults();
    const std::lock_guard<std::mutex> guard(defaults.lock);
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        return SetMilliseconds(defaults.values.connectTimeoutMs, buffer, bufferLength) ? TRUE : FALSE;
    case INTERNET_OPTION_SEND_TIMEOUT:
        return SetMilliseconds(defaults.values.sendTimeoutMs, buffer, bufferLength) ? TRUE : FALSE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        return SetMilliseconds(defaults.values.receiveTimeoutMs, buffer, bufferLength) ? TRUE : FALSE;
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
}

// The bypass list and the flags are ignored; unknown access types are refused.
HINTERNET OpenInternet(const char16_t* agent, DWORD accessType, const char16_t* proxy, const char16_t*, DWORD)
{
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CInternetHandle::Settings settings;
    {
        ProcessTimeouts& defaults = Defaults();
        const std::lock_guard<std::mutex> guard(defaults.lock);
        settings.connectTimeoutMs = defaults.values.connectTimeoutMs;
        settings.sendTimeoutMs = defaults.values.sendTimeoutMs;
        settings.receiveTimeoutMs = defaults.values.receiveTimeoutMs;
    }
    settings.agent = Narrow(agent);
    settings.accessType = accessType;
    settings.proxy = Narrow(proxy);
    // The returned HINTERNET is the object's address, which is also its key in the table.
    return CInternetHandleTable::Instance().Add(
        std::make_shared<CInternetHandle>(CInternetHandle::Kind::Internet, nullptr, settings, 0));
}

// Only the HTTP service with a non-empty server name is accepted. The connection inherits agent,
// proxy, time-outs, certificate and callback from its session's copy.
HINTERNET Connect(HINTERNET internet, const char16_t* serverName, INTERNET_PORT port, const char16_t* userName,
                  const char16_t* password, DWORD service, DWORD, DWORD_PTR context)
{
    auto parent = FindHandle<CInternetHandle>(internet, CInternetHandle::Kind::Internet);
    if (!parent)
        return nullptr;
    if (service != INTERNET_SERVICE_HTTP || serverName == nullptr || *serverName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CInternetHandle::Settings settings = parent->HandleSettings();
    settings.server = Narrow(serverName);
    settings.port = port;
    settings.userName = Narrow(userName);
    settings.password = Narrow(password);
    return CInternetHandleTable::Instance().Add(
        std::make_shared<CInternetHandle>(CInternetHandle::Kind::Connection, parent, settings, context));
}

HINTERNET OpenRequestA(HINTERNET connection, const char* verb, const char* objectName, const char*, const char*,
                       const char** acceptTypes, DWORD flags, DWORD_PTR context)
{
    return OpenRequest(connection, verb, objectName, acceptTypes, flags, context);
}

HINTERNET OpenRequestW(HINTERNET connection, const char16_t* verb, const char16_t* objectName, const char16_t*,
                       const char16_t*, const char16_t** acceptTypes, DWORD flags, DWORD_PTR context)
{
    return OpenRequest(connection, verb, objectName, acceptTypes, flags, context);
}

// A length of 0xFFFFFFFF, WinINet's -1, means the headers are NUL-terminated and are measured with
// strlen.
BOOL AddRequestHeaders(HINTERNET request, const char* headers, DWORD headersLength, DWORD)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    if (headers == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t length = headersLength == 0xFFFFFFFFu ? std::strlen(headers) : headersLength;
    return found->AddHeaders(std::string(headers, length)) ? TRUE : FALSE;
}

// A null body forces the length to 0, so a stray length sends nothing.
BOOL SendRequest(HINTERNET request, const char16_t* headers, DWORD headersLength, void* optional, DWORD optionalLength)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    std::string extra;
    if (headers != nullptr)
        extra = headersLength == 0xFFFFFFFFu
                    ? Narrow(headers)
                    : QString::fromUtf16(headers, static_cast<qsizetype>(headersLength)).toStdString();
    return found->Send(extra, optional, optional == nullptr ? 0 : optionalLength) ? TRUE : FALSE;
}

// Only dwBufferTotal is used: it is the body size that the later WriteFile calls must add up to.
// No buffers means a body of 0 bytes.
BOOL SendRequestEx(HINTERNET request, INTERNET_BUFFERSW* buffersIn, INTERNET_BUFFERSW*, DWORD, DWORD_PTR)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    return found->SendEx(buffersIn == nullptr ? 0 : buffersIn->dwBufferTotal) ? TRUE : FALSE;
}

// Returns once the upload has taken the whole buffer, or fails on a time-out or a close.
BOOL WriteFile(HINTERNET request, const void* buffer, DWORD numberOfBytesToWrite, DWORD* numberOfBytesWritten)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    return found->Write(buffer, numberOfBytesToWrite, numberOfBytesWritten) ? TRUE : FALSE;
}

// Fails unless every announced byte was written, then waits for the response headers.
BOOL EndRequest(HINTERNET request, INTERNET_BUFFERSW*, DWORD, DWORD_PTR)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    return found->End() ? TRUE : FALSE;
}

BOOL QueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD*)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    return found->QueryInfo(infoLevel, buffer, bufferLength) ? TRUE : FALSE;
}

// TRUE with 0 bytes read marks the end of the body.
BOOL ReadFile(HINTERNET request, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead)
{
    auto found = FindRequest(request);
    if (!found)
        return FALSE;
    return found->Read(buffer, numberOfBytesToRead, numberOfBytesRead) ? TRUE : FALSE;
}

// A null handle sets the process defaults. Otherwise the handle's own settings change in place. A
// session or connection passes them only to handles opened afterwards, and a request uses them
// only if it has not started yet or is sent again.
BOOL SetOption(HINTERNET handle, DWORD option, void* buffer, DWORD bufferLength)
{
    if (handle == nullptr)
        return SetProcessTimeout(option, buffer, bufferLength);
    auto found = CInternetHandleTable::Instance().Find(handle);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CInternetHandle::Settings& settings = found->HandleSettings();
    bool set = false;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        set = SetMilliseconds(settings.connectTimeoutMs, buffer, bufferLength);
        break;
    case INTERNET_OPTION_SEND_TIMEOUT:
        set = SetMilliseconds(settings.sendTimeoutMs, buffer, bufferLength);
        break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        set = SetMilliseconds(settings.receiveTimeoutMs, buffer, bufferLength);
        break;
    case INTERNET_OPTION_USERNAME:
        set = SetText(settings.userName, buffer);
        break;
    case INTERNET_OPTION_PASSWORD:
        set = SetText(settings.password, buffer);
        break;
    case INTERNET_OPTION_PROXY_USERNAME:
        set = SetText(settings.proxyUserName, buffer);
        break;
    case INTERNET_OPTION_PROXY_PASSWORD:
        set = SetText(settings.proxyPassword, buffer);
        break;
    case INTERNET_OPTION_CLIENT_CERT_CONTEXT:
        set = SetCertificate(settings.clientCertificate, buffer);
        break;
    default:
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        break;
    }
    return set ? TRUE : FALSE;
}

// Changes only the given handle; handles already opened from it keep the callback they copied.
INTERNET_STATUS_CALLBACK SetStatusCallback(HINTERNET internet, INTERNET_STATUS_CALLBACK callback)
{
    auto found = CInternetHandleTable::Instance().Find(internet);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const INTERNET_STATUS_CALLBACK previous = found->HandleSettings().callback;
    found->HandleSettings().callback = callback;
    return previous;
}

// Removal comes first, so new lookups fail at once, while a call still holding the handle keeps it
// alive and sees it closed. The closing callback gets the handle value as its information.
BOOL CloseHandle(HINTERNET handle)
{
    auto found = CInternetHandleTable::Instance().Remove(handle);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    found->Close();
    if (const INTERNET_STATUS_CALLBACK callback = found->HandleSettingsConst().callback)
        callback(handle, found->Context(), INTERNET_STATUS_HANDLE_CLOSING, &handle, sizeof(handle));
    return TRUE;
}

// Filled by position, so the order must follow the members of InternetCalls.
const InternetCalls kCalls = {
    &OpenInternet, &Connect,    &OpenRequestA, &OpenRequestW, &AddRequestHeaders, &SendRequest,       &SendRequestEx,
    &WriteFile,    &EndRequest, &QueryInfo,    &ReadFile,     &SetOption,         &SetStatusCallback, &CloseHandle,
};

} // namespace

// Forwards to the program's function, which is null until zaqGetInternetCalls has run.
void SetLastError(DWORD error)
{
    s_setLastError(error);
}

// A repeated call replaces the forwarding function and returns the same table.
extern "C" __attribute__((visibility("default"))) const InternetCalls*
zaqGetInternetCalls(decltype(&SetLastError) setLastError)
{
    s_setLastError = setLastError;
    return &kCalls;
}
