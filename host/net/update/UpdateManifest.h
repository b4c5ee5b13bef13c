#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One cabinet package an update manifest lists.
struct UpdatePackage
{
    QString cabFile;      // a plain file name, appended to the manifest's fileBase to form its address
    QString base;         // the folder it unpacks into, relative to the extraction folder and the program folder
    QString updateSource; // optional: a file of the package copied over each installed file matching updateTarget
    QString updateTarget; // optional: a name pattern
};

// An update manifest: the version it offers, where its cabinets lie, and its change log.
struct UpdateManifest
{
    enum class Error
    {
        None,
        NotXml,
        NoArch,
        BadVersion,
        BadNames
    };

    uint64_t version = 0; // major, minor, release and build, 16 bits each, major highest
    QString fileBase;
    std::vector<UpdatePackage> packages;
    bool hasChangelog = false;
    QString changelogHeading;
    QStringList changelogLines;

    // Reads the manifest text (UTF-8 XML). A package name that could lead out of its folder makes the whole
    // manifest invalid (BadNames).
    static Error Read(const QByteArray& text, UpdateManifest& manifest);
    // The log line of an error and its level.
    static QString ErrorLine(Error error);
    static int ErrorLevel(Error error);
};

// "major.minor.release.build" as a 64-bit version; 0 when the text is no such version (6 characters or fewer, fewer
// than three dots, a part that is no 16-bit number).
uint64_t ParseUpdateVersion(const QString& text);
