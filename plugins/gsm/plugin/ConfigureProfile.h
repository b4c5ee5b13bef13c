#pragma once

#include "zaq/zaqSms.h"

// The transport's configure procedure: shows CWndGsmConfig with the profile's GsmLinkConfig (bytes past the profile's
// length read as 0) and, on OK, writes the 13 bytes back and sets the length to 13. Answers 0; a null record or
// buffer changes nothing. User-interface thread.
int32_t ConfigureProfile(zaqSmsProfileConfig* config, void* reserved);
