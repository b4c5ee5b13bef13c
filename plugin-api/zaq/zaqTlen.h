#pragma once
/* The Tlen network as the host and the Tlen plug-in both name it: its contacts' ids end with "@" and this domain. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_TLEN_DOMAIN u"tlen.pl"

/* The extra data of a Tlen contact's zaqPresence: whether the contact hides its status, and the md5 text of the
   avatar its presence announced. */
typedef struct zaqTlenAvatarHash
{
    uint32_t size;       /* 16 */
    int32_t hidden;      /* 1 when the contact shows itself unavailable on purpose */
    const char16_t* md5; /* null when the presence names no avatar */
} zaqTlenAvatarHash;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqTlenAvatarHash) == 16, "zaqTlenAvatarHash x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTlenAvatarHash, hidden) == 4, "hidden");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTlenAvatarHash, md5) == 8, "md5");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqTlenAvatarHash) == 12, "zaqTlenAvatarHash x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTlenAvatarHash, hidden) == 4, "hidden");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTlenAvatarHash, md5) == 8, "md5");
#endif

#ifdef __cplusplus
}
#endif
