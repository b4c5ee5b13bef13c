/*
 * Defines the router pointer; it is null until a router sets it.
 */
#include "MessageRouter.h"

IMessageRouter* g_pMessageRouter = nullptr;
