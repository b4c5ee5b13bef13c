#pragma once

#include "zaq/zaqTypes.h"

#include <QString>

// A plug-in's lines for the host's log ("ZAQ/Log"): a four-letter tag naming the component, the text and the level
// (5 and 6 traces, 0 developer warnings, 1 and 2 notices). Any thread may log.
zaqResult PluginLog(const char16_t* tag, const QString& text, int level);

// An error for the user, worded in Polish: the bare text in the host's warnings list, which is then shown ("ZAQ/Log"
// at level -2 without a tag).
zaqResult ShowWarning(const QString& text);
