#pragma once

#include <QString>

// One file type handled by a program, as the user's part of the registry would hold it: the extension's class with its
// content type and description, an icon, and a verb whose command starts the program.
struct XdgFileType
{
    QString extension;        // without the dot
    QString className;        // "zaq.softwareInstallClass"
    QString commandArguments; // the verb's arguments; "%1" (quoted or not) stands for the file
    QString verb;
    bool makeDefault = false; // the verb is what opening the file does
    QString description;
    QString programPath; // the program the verb starts
};

// Registers the file type in the user's XDG folders:
// - a MIME type "application/x-<class name in lower case>" for "*.<extension>", a kind of application/octet-stream,
//   described by `description`, in $XDG_DATA_HOME/mime/packages/<class name>.xml;
// - a desktop entry "<class name>.<verb>.desktop" in $XDG_DATA_HOME/applications that opens that MIME type with
//   the program and the arguments;
// - for the default verb, that entry as the type's default application in $XDG_CONFIG_HOME/mimeapps.list.
// Then the MIME and desktop databases are rebuilt where their tools are installed. A file that cannot be written is
// skipped and the next one tried.
void RegisterXdgFileType(const XdgFileType& type);

QString XdgMimeTypeName(const QString& className);
QString XdgDesktopFileName(const QString& className, const QString& verb);

// The Exec line of a desktop entry that starts `programPath` with `commandArguments` (see XdgFileType).
QString XdgExecLine(const QString& programPath, const QString& commandArguments);
