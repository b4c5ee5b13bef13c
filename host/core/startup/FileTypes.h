#pragma once

#include "MessageBoxProc.h"

#include <QString>

class CCommandLine;

// Registers the program as the handler of add-on packages ("*.zaqPackage": Install, the default, and Info) and theme
// packages ("*.zaqTheme": Import) in the user's folders, then, unless the switch "q" was given, tells the user so
// through `showInformation` (information icon). `programFolder` is the folder of the program the verbs start.
void RegisterFileTypes(const CCommandLine& commandLine, const MessageBoxProc& showInformation,
                       const QString& programFolder);

// Registers one extension with its class, the verb and the verb's command arguments ("%1" stands for the file).
void RegisterFileType(const QString& extension, const QString& className, const QString& commandArguments,
                      const QString& verb, bool makeDefault, const QString& description, const QString& programFolder);
