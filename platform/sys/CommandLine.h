#pragma once

#include <QString>
#include <QStringList>

// The whole command line of the process as one text, the program path first, rebuilt from its arguments: the shell
// has already taken the user's quotes away, so every argument that is not a switch (the program path and values) is
// put in double quotes again and keeps its blanks and dashes; a switch (an argument that starts with a dash) stays
// bare. Double quotes inside an argument cannot be written in such a line and are left out.
QString GetCommandLineW();

QString CommandLineFromArguments(const QStringList& arguments);
