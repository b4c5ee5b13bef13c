#pragma once

#include <cstddef>
#include <cstdint>

// The WinINet calls the HTTP client family and the download engine make, over libcurl. Handles are opaque; every
// call may be made from any thread, and InternetCloseHandle from another thread ends a call blocked on that handle
// (or on one opened from it) within a second. Certificates of https servers are always checked: the chain against
// the system's trust store (or the file named by SSL_CERT_FILE), the dates and the host name.
//
// A failing call answers FALSE or null and leaves its error for GetLastError on the calling thread.

using HINTERNET = void*;
using BOOL = int;
using DWORD = uint32_t;
using DWORD_PTR = uintptr_t;
using INTERNET_PORT = uint16_t;

// Defined once for the window layer and the WinINet stand-in, which one file may include together.
#ifndef ZAQ_BOOL_CONSTANTS
#define ZAQ_BOOL_CONSTANTS
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
#endif

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

constexpr DWORD INTERNET_SERVICE_HTTP = 3;

constexpr DWORD INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr DWORD INTERNET_DEFAULT_HTTPS_PORT = 443;

// RELOAD, NO_CACHE_WRITE and KEEP_CONNECTION change nothing here: nothing is cached, and connections are kept.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;

constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD INTERNET_OPTION_USERNAME = 28;
constexpr DWORD INTERNET_OPTION_PASSWORD = 29;
constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;
// The value is a PCCERT_CONTEXT (crypt/CertificateContext.h) presented to servers that demand a client certificate;
// the handle keeps a duplicate, so the caller may free its own at once.
constexpr DWORD INTERNET_OPTION_CLIENT_CERT_CONTEXT = 84;

// What the status callback hears on the way to an answer; the information is the server's name or address as a
// zero-terminated 8-bit text (its length counts the zero), or the new URL for a redirect.
constexpr DWORD INTERNET_STATUS_RESOLVING_NAME = 10;
constexpr DWORD INTERNET_STATUS_NAME_RESOLVED = 11;
constexpr DWORD INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
constexpr DWORD INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr DWORD INTERNET_STATUS_HANDLE_CLOSING = 70;
constexpr DWORD INTERNET_STATUS_REDIRECT = 110;

// The errors callers test, with WinINet's numbers.
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED = 12044;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_INVALID_CERT = 12169;

struct INTERNET_BUFFERSW
{
    DWORD dwStructSize;
    INTERNET_BUFFERSW* Next;
    const char16_t* lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    void* lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
};

using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                                          DWORD informationLength);

HINTERNET InternetOpenW(const char16_t* agent, DWORD accessType, const char16_t* proxy, const char16_t* proxyBypass,
                        DWORD flags);
HINTERNET InternetConnectW(HINTERNET internet, const char16_t* serverName, INTERNET_PORT port, const char16_t* userName,
                           const char16_t* password, DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName, const char* version,
                           const char* referrer, const char** acceptTypes, DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequestW(HINTERNET connection, const char16_t* verb, const char16_t* objectName,
                           const char16_t* version, const char16_t* referrer, const char16_t** acceptTypes, DWORD flags,
                           DWORD_PTR context);
BOOL HttpAddRequestHeadersA(HINTERNET request, const char* headers, DWORD headersLength, DWORD modifiers);
BOOL HttpSendRequestW(HINTERNET request, const char16_t* headers, DWORD headersLength, void* optional,
                      DWORD optionalLength);
BOOL HttpSendRequestExW(HINTERNET request, INTERNET_BUFFERSW* buffersIn, INTERNET_BUFFERSW* buffersOut, DWORD flags,
                        DWORD_PTR context);
BOOL InternetWriteFile(HINTERNET request, const void* buffer, DWORD numberOfBytesToWrite, DWORD* numberOfBytesWritten);
BOOL HttpEndRequestW(HINTERNET request, INTERNET_BUFFERSW* buffersOut, DWORD flags, DWORD_PTR context);
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD* index);
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead);
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD bufferLength);
INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET internet, INTERNET_STATUS_CALLBACK callback);
BOOL InternetCloseHandle(HINTERNET handle);

// The calling thread's last error, and a text that says what it means.
DWORD GetLastError();
void SetLastError(DWORD error);
const char* InternetErrorText(DWORD error);
