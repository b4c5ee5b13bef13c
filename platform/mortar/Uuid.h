#pragma once

#include <QString>

// A new random UUID as text in braces, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with lower-case digits.
QString lutGenerateUUID();
