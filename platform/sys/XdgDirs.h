#pragma once

#include <QString>

// The user's base folders of the XDG base directory rules, without a closing slash: the variable when it holds an
// absolute path, else the default under HOME; empty when neither is known.
QString XdgDataHome();   // $XDG_DATA_HOME, default ~/.local/share
QString XdgConfigHome(); // $XDG_CONFIG_HOME, default ~/.config
