#pragma once

#include <QtGlobal>

// True when the process at the other end of the local socket `descriptor` runs as the same user as this one.
bool IsPeerOfThisUser(qintptr descriptor);
