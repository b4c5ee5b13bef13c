/*
 * Forwards each WinINet call to a table of functions that a separately loaded library exports, and
 * loads that library on the first call from any thread. The library is opened by name or, failing
 * that, from libs/ beside the running program, and its exported getter is handed SetLastError so
 * it can set the calling thread's error. When the library or its getter cannot be found, the table
 * stays null for the life of the process, and every call answers FALSE or null with
 * ERROR_INTERNET_INTERNAL_ERROR. GetLastError, SetLastError and InternetErrorText work without the
 * library.
 */
#include "inet/WinInet.h"

#include "inet/InternetCalls.h"

#include <QtGlobal>

#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// There is one value per thread, so an error left by a call on one thread is never seen or
// overwritten by another.
thread_local DWORD t_lastError = 0;

// Named without a folder, the library is found through the run path of the object that calls, which leads to the
// program's libs/ folder; a plug-in outside the program folder (in the user's data root) finds it there by the
// program's own path.
void* OpenInternetLibrary()
{
    if (void* library = dlopen(kInternetLibrary, RTLD_NOW | RTLD_LOCAL))
        return library;
    char program[4096];
    // readlink adds no terminating zero, so the length it returns, not the buffer's contents,
    // bounds the path; one byte of the buffer is held back. A result of zero or less gives up on
    // the fallback.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
        return nullptr;
    std::string path(program, static_cast<size_t>(length));
    // Keeps the folder up to and including the last slash, so /opt/app/bin/prog becomes
    // /opt/app/bin/libs/ followed by the library's name.
    path = path.substr(0, path.rfind('/') + 1) + "libs/" + kInternetLibrary;
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so it is reached only
    // through the table found with dlsym.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

const InternetCalls* LoadInternetLibrary()
{
    void* library = OpenInternetLibrary();
    if (library == nullptr) {
        // dlerror describes the last dlopen that failed.
        qWarning("The Internet calls cannot be loaded: %s", dlerror());
        return nullptr;
    }
    auto getCalls = reinterpret_cast<GetInternetCallsProc>(dlsym(library, kGetInternetCallsExport));
    if (getCalls == nullptr) {
        qWarning("%s has no %s", kInternetLibrary, kGetInternetCallsExport);
        return nullptr;
    }
    // The library is given this file's SetLastError, so the errors it sets reach the thread that
    // made the call.
    return getCalls(&SetLastError);
}

// The library's table, loaded with the first call (from whichever thread makes it); null when it cannot be loaded.
const InternetCalls* Calls()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failed load is not retried, so the null stays for the life of the process.
    static const InternetCalls* const s_calls = LoadInternetLibrary();
    // Setting the error here lets every wrapper below just answer FALSE or null.
    if (s_calls == nullptr)
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return s_calls;
}

} // namespace

HINTERNET InternetOpenW(const char16_t* agent, DWORD accessType, const char16_t* proxy, const char16_t* proxyBypass,
                        DWORD flags)
{
    // Each wrapper follows the same pattern: it calls through the table, or answers FALSE or null
    // with the error already set by Calls, and passes its arguments through unchanged.
    const InternetCalls* calls = Calls();
    return calls == nullptr ? nullptr : calls->internetOpen(agent, accessType, proxy, proxyBypass, flags);
}

HINTERNET InternetConnectW(HINTERNET internet, const char16_t* serverName, INTERNET_PORT port, const char16_t* userName,
                           const char16_t* password, DWORD service, DWORD flags, DWORD_PTR context)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr
               ? nullptr
               : calls->internetConnect(internet, serverName, port, userName, password, service, flags, context);
}

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName, const char* version,
                           const char* referrer, const char** acceptTypes, DWORD flags, DWORD_PTR context)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr
               ? nullptr
               : calls->httpOpenRequestA(connection, verb, objectName, version, referrer, acceptTypes, flags, context);
}

HINTERNET HttpOpenRequestW(HINTERNET connection, const char16_t* verb, const char16_t* objectName,
                           const char16_t* version, const char16_t* referrer, const char16_t** acceptTypes, DWORD flags,
                           DWORD_PTR context)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr
               ? nullptr
               : calls->httpOpenRequestW(connection, verb, objectName, version, referrer, acceptTypes, flags, context);
}

BOOL HttpAddRequestHeadersA(HINTERNET request, const char* headers, DWORD headersLength, DWORD modifiers)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->httpAddRequestHeaders(request, headers, headersLength, modifiers);
}

BOOL HttpSendRequestW(HINTERNET request, const char16_t* headers, DWORD headersLength, void* optional,
                      DWORD optionalLength)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->httpSendRequest(request, headers, headersLength, optional, optionalLength);
}

BOOL HttpSendRequestExW(HINTERNET request, INTERNET_BUFFERSW* buffersIn, INTERNET_BUFFERSW* buffersOut, DWORD flags,
                        DWORD_PTR context)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->httpSendRequestEx(request, buffersIn, buffersOut, flags, context);
}

BOOL InternetWriteFile(HINTERNET request, const void* buffer, DWORD numberOfBytesToWrite, DWORD* numberOfBytesWritten)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE
                            : calls->internetWriteFile(request, buffer, numberOfBytesToWrite, numberOfBytesWritten);
}

BOOL HttpEndRequestW(HINTERNET request, INTERNET_BUFFERSW* buffersOut, DWORD flags, DWORD_PTR context)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->httpEndRequest(request, buffersOut, flags, context);
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD* index)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->httpQueryInfo(request, infoLevel, buffer, bufferLength, index);
}

BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->internetReadFile(request, buffer, numberOfBytesToRead, numberOfBytesRead);
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD bufferLength)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->internetSetOption(handle, option, buffer, bufferLength);
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET internet, INTERNET_STATUS_CALLBACK callback)
{
    const InternetCalls* calls = Calls();
    return calls == nullptr ? nullptr : calls->internetSetStatusCallback(internet, callback);
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    // Closing also goes through the table; by the header's rule, it may come from another thread
    // to end a call blocked on the handle.
    const InternetCalls* calls = Calls();
    return calls == nullptr ? FALSE : calls->internetCloseHandle(handle);
}

DWORD GetLastError()
{
    // Reads only the calling thread's value; a thread on which nothing has set an error sees 0.
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

const char* InternetErrorText(DWORD error)
{
    // Maps the error numbers this layer defines to fixed static texts that the caller never frees;
    // any number not listed gives "Unknown error."
    switch (error) {
    // 0 is the value each thread's last error starts with.
    case 0:
        return "No error.";
    case ERROR_INVALID_HANDLE:
        return "The handle is invalid.";
    case ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER:
        return "The data area passed to a system call is too small.";
    case ERROR_INTERNET_TIMEOUT:
        return "The operation timed out.";
    case ERROR_INTERNET_INTERNAL_ERROR:
        return "An internal error occurred.";
    case ERROR_INTERNET_INVALID_URL:
        return "The URL is invalid.";
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return "The server name could not be resolved.";
    case ERROR_INTERNET_INVALID_OPTION:
        return "The option is not supported.";
    case ERROR_INTERNET_OPERATION_CANCELLED:
        return "The operation was cancelled because its handle was closed.";
    case ERROR_INTERNET_INCORRECT_HANDLE_STATE:
        return "The requested operation cannot be carried out in the handle's current state.";
    case ERROR_INTERNET_CANNOT_CONNECT:
        return "A connection with the server could not be established.";
    case ERROR_INTERNET_CONNECTION_ABORTED:
        return "The connection with the server was ended before the answer was complete.";
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
        return "The server requests a client certificate.";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
        return "The server's certificate is expired or not yet valid.";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
        return "The server's certificate is for another host name.";
    case ERROR_HTTP_HEADER_NOT_FOUND:
        return "The requested header could not be found.";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        return "The server's answer could not be understood.";
    case ERROR_HTTP_REDIRECT_FAILED:
        return "The server redirected the request too many times.";
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
        return "The secure channel could not be established.";
    case ERROR_INTERNET_SEC_INVALID_CERT:
        return "The server's certificate is not trusted.";
    default:
        return "Unknown error.";
    }
}
