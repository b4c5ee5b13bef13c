#pragma once

#include "zaq/zaqContact.h"
#include "zaq/zaqMenu.h"

#include <QString>

// The contact's extended field "cell" (its mobile number), read through "ZAQ/Extend/GetField" as the SMS windows
// read it: at most 1023 characters; empty when no field, no value or no extended fields exist.
QString ReadCellField(const zaqContactId& contact);

// The mobile numbers of the context's contacts in order, each followed by "; "; empty when the whole text is shorter
// than 4 characters.
QString JoinMobileNumbers(const zaqMenuContext& context);
