#pragma once

#include "zaq/zaqTypes.h"

class CCommandLine;

// "ZAQ/TestCommandArg": wParam a zaqCommandArgQuery, `owner` the program's CCommandLine. Answers 1 when the switch
// was given, copying its value, cut to the buffer, into the buffer when there is one; 0 otherwise and for a null
// record.
zaqResult TestCommandArgService(zaqWParam wParam, zaqLParam lParam, void* owner);

void RegisterTestCommandArgService(const CCommandLine& commandLine);
