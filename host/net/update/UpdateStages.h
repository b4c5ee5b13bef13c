#pragma once

#include "UpdateManifest.h"

#include <QString>

#include <functional>
#include <vector>

class CUpdateFolder;
namespace Cabinet {
class CExtract;
}

// A cabinet the update downloaded (and whose signature held), with the package it came for.
struct UpdateDownload
{
    QString localFile;
    UpdatePackage package;
    bool isUpdater = false; // the updater's own cabinet: it unpacks into the update folder itself
};

using UpdateLogProc = std::function<void(const QString& text, int level)>;
using UpdateUserErrorProc = std::function<void(const QString& text)>;

// Stage 3: unpacks every cabinet into the extraction folder followed by its package's base, then copies each
// package's updateSource over every file of the program folder that its updateTarget pattern names (in the same
// extraction subfolder). False, logged, at the first cabinet that does not unpack; a copy that fails is shown to the
// user and the others go on.
bool ExtractUpdatePackages(const std::vector<UpdateDownload>& downloads, const CUpdateFolder& folder,
                           const QString& programFolder, Cabinet::CExtract& extract, const UpdateLogProc& log,
                           const UpdateUserErrorProc& userError);

// Stage 4: makes "zaq-update" of the update folder executable for its owner and starts it detached with the program
// folder as its only argument. False when it is missing or does not start.
bool LaunchUpdater(const CUpdateFolder& folder, const QString& programFolder);
