#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Environment variables that the program sets for itself and its own libraries (the web engine's font configuration,
// a file that goes when the program ends) and that the programs it starts must not inherit: they get each such
// variable as the user had it, or not at all when the user had none. Any thread.

// Sets the variable for this process, remembering the user's value the first time.
void SetOwnEnvironmentVariable(const char* name, const QByteArray& value);
// This process's environment with every variable of the program's own back as the user had it.
QProcessEnvironment UserProcessEnvironment();
// Starts a program of its own (a new copy of the program, the updater) with the user's environment; false when it
// could not be started.
bool StartDetachedWithUserEnvironment(const QString& program, const QStringList& arguments);
