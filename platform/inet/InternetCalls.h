#pragma once

#include "inet/WinInet.h"

// The WinINet calls as the library libzaqinet.so carries them, beside the program's other libraries. The functions
// of WinInet.h load that library with the first call that needs it and forward to this table, so that a run of the
// program that makes no HTTP request never loads libcurl and the libraries it brings (Kerberos, LDAP, GnuTLS, SSH).
struct InternetCalls
{
    decltype(&InternetOpenW) internetOpen;
    decltype(&InternetConnectW) internetConnect;
    decltype(&HttpOpenRequestA) httpOpenRequestA;
    decltype(&HttpOpenRequestW) httpOpenRequestW;
    decltype(&HttpAddRequestHeadersA) httpAddRequestHeaders;
    decltype(&HttpSendRequestW) httpSendRequest;
    decltype(&HttpSendRequestExW) httpSendRequestEx;
    decltype(&InternetWriteFile) internetWriteFile;
    decltype(&HttpEndRequestW) httpEndRequest;
    decltype(&HttpQueryInfoW) httpQueryInfo;
    decltype(&InternetReadFile) internetReadFile;
    decltype(&InternetSetOptionW) internetSetOption;
    decltype(&InternetSetStatusCallbackW) internetSetStatusCallback;
    decltype(&InternetCloseHandle) internetCloseHandle;
};

// The library's one export: it answers its table, and leaves the errors of its calls through `setLastError`, the
// program's own SetLastError, so that GetLastError reads them where the program keeps the thread's last error.
using GetInternetCallsProc = const InternetCalls* (*)(decltype(&SetLastError) setLastError);
inline constexpr char kGetInternetCallsExport[] = "zaqGetInternetCalls";
inline constexpr char kInternetLibrary[] = "libzaqinet.so";
