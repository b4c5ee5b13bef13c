#pragma once
/* The chat windows' events: "Chat/OnCreate" when a conversation window is made, "Chat/BeforeDisplay" before a line is
   shown (result bits 0x1 do not archive, 0x2 do not show) and "Chat/BeforeProcess" before a typed line is sent
   (result bit 0x1: consumed). Messages reach the windows through "ZAQ/PFShowMessage" (wParam a zaqMessage). */

#include "zaqContact.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_SHOW_MESSAGE u"ZAQ/PFShowMessage"
#define ZAQ_EVENT_CHAT_CREATE u"Chat/OnCreate"
#define ZAQ_EVENT_CHAT_BEFORE_DISPLAY u"Chat/BeforeDisplay"
#define ZAQ_EVENT_CHAT_BEFORE_PROCESS u"Chat/BeforeProcess"

enum
{
    zaqDisplayNoArchive = 0x1,
    zaqDisplayNoView = 0x2,
    zaqProcessConsumed = 0x1
};

/* lParam of "Chat/OnCreate" (wParam the conversation's zaqContactId); the hooks' results are not used. The window
   handles are opaque pointers to the host's windows. */
typedef struct zaqChatWindow
{
    uint32_t size;  /* 32 on x64, 20 on x86 */
    int32_t listed; /* 1, or 0 when the contact has no list item or the item's list state is 4 */
    void* chatWnd;  /* the new conversation window */
    void* hostWnd;  /* the chat window holding the tabs */
    void* listItem; /* the contact-list item: the meta-contact's for a meta-contact, the contact's, or null */
} zaqChatWindow;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqChatWindow) == 32, "zaqChatWindow x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, listed) == 4, "listed");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, chatWnd) == 8, "chatWnd");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, hostWnd) == 16, "hostWnd");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, listItem) == 24, "listItem");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqChatWindow) == 20, "zaqChatWindow x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, listed) == 4, "listed");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, chatWnd) == 8, "chatWnd");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, hostWnd) == 12, "hostWnd");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqChatWindow, listItem) == 16, "listItem");
#endif

#ifdef __cplusplus
}
#endif
