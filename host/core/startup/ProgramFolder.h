#pragma once

#include <QString>

// The folder of the running program, ending with '/'.
QString RunningProgramFolder();
