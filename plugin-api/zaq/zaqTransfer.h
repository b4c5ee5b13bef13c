#pragma once
/* File transfers: the records a protocol plug-in passes to the host's transfer services and the host function through
   which it reports progress. The caller owns every record and its strings; the host copies what it keeps. Transfer
   and file handles are 32-bit numbers that the host hands out, starting at 1. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_FT_INIT_TRANSFER u"ZAQ/FTInitTransfer"
#define ZAQ_SERVICE_FT_PREPARE_WND u"ZAQ/FTPrepareWnd"
#define ZAQ_SERVICE_FT_ADD_FILE u"ZAQ/FTAddFile"
#define ZAQ_SERVICE_FT_DROP u"ZAQ/FTDrop"
#define ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION u"ZAQ/FTAskForConfirmation"

typedef enum zaqTransferStateCode
{
    zaqTransferTransferring = 1,
    zaqTransferStatusOnly = 2, /* the row shows the plug-in's status text alone */
    zaqTransferConnecting = 4,
    zaqTransferWaiting = 8, /* waiting for the peer's connection */
    zaqTransferQueued = 16,
    zaqTransferFinished = 32,
    zaqTransferSkipped = 64,
    zaqTransferFailed = 128
} zaqTransferStateCode;

typedef enum zaqTransferDirection
{
    zaqTransferReceiving = 1,
    zaqTransferSending = 2
} zaqTransferDirection;

/* Answers of "ZAQ/FTAskForConfirmation". */
#define ZAQ_TRANSFER_ANSWER_YES 6
#define ZAQ_TRANSFER_ANSWER_NO 7
#define ZAQ_TRANSFER_ANSWER_CANCEL 2

struct zaqTransferState;

/* Reports a transfer's or a file's progress: 1 when the handle is unknown or the record null, else 0. Any thread. */
typedef int32_t (*zaqUpdateTransferProc)(intptr_t handle, const struct zaqTransferState* state);

/* wParam of "ZAQ/FTInitTransfer", which answers the transfer handle (0 for a null record). */
typedef struct zaqTransfer
{
    uint32_t size;             /* 72; not read */
    const char16_t* contactId; /* the peer: the row's caption and the start of its key */
    const char16_t* netClass;
    int32_t netId;
    intptr_t reserved;                    /* 0 */
    zaqUpdateTransferProc updateTransfer; /* out: written by the host before the service returns */
    int32_t state;                        /* initial zaqTransferStateCode */
    int32_t direction;                    /* zaqTransferDirection; not read */
    const char16_t* statusText;           /* not read */
    const char16_t* targetFolder;         /* receiving: the folder, ending with '/'; null when sending */
} zaqTransfer;

/* wParam of "ZAQ/FTAddFile", which answers the file handle (0 for a null record or an unknown transfer). */
typedef struct zaqTransferFile
{
    uint32_t size;        /* 32; not read */
    const char16_t* path; /* receiving: a name relative to the target folder; sending: the full path */
    uint64_t fileSize;    /* bytes */
    int32_t state;        /* not read: a file starts queued */
    int32_t transfer;     /* the handle "ZAQ/FTInitTransfer" answered */
} zaqTransferFile;

/* The second argument of updateTransfer. */
typedef struct zaqTransferState
{
    uint32_t size;              /* 32; not read */
    const char16_t* statusText; /* shown with states 2, 4, 8 and 128 */
    uint64_t bytes;             /* transferred so far */
    int32_t state;              /* zaqTransferStateCode */
} zaqTransferState;

/* wParam of "ZAQ/FTAskForConfirmation", which answers ZAQ_TRANSFER_ANSWER_YES, _NO or _CANCEL. */
typedef struct zaqTransferConfirm
{
    uint32_t size;          /* 40; not read */
    const char16_t* text;   /* the offer, shown above the folder */
    char16_t* folder;       /* in: the proposed folder, "%from%" standing for the sender; out: the chosen folder */
    int32_t capacity;       /* characters of `folder`, not counting the terminating zero that follows them */
    const char16_t* sender; /* replaces "%from%" */
} zaqTransferConfirm;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqTransfer) == 72, "zaqTransfer x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, contactId) == 8, "contactId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, netClass) == 16, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, netId) == 24, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, reserved) == 32, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, updateTransfer) == 40, "updateTransfer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, state) == 48, "state");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, direction) == 52, "direction");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, statusText) == 56, "statusText");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransfer, targetFolder) == 64, "targetFolder");
ZAQ_STATIC_ASSERT(sizeof(zaqTransferFile) == 32, "zaqTransferFile x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferFile, path) == 8, "path");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferFile, fileSize) == 16, "fileSize");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferFile, state) == 24, "state");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferFile, transfer) == 28, "transfer");
ZAQ_STATIC_ASSERT(sizeof(zaqTransferState) == 32, "zaqTransferState x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferState, statusText) == 8, "statusText");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferState, bytes) == 16, "bytes");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferState, state) == 24, "state");
ZAQ_STATIC_ASSERT(sizeof(zaqTransferConfirm) == 40, "zaqTransferConfirm x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferConfirm, text) == 8, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferConfirm, folder) == 16, "folder");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferConfirm, capacity) == 24, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTransferConfirm, sender) == 32, "sender");
#endif

#ifdef __cplusplus
}
#endif
