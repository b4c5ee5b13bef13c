#pragma once

#include <QFileDevice>
#include <QString>

// The user's data (profiles, settings, the archive) is readable by its owner only: folders 0700, files 0600.

constexpr QFileDevice::Permissions kPrivateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes the folder with its missing parents; the folder itself ends up 0700, its parents are left as they are.
// False when it is not a folder afterwards.
bool MakePrivateFolder(const QString& path);

// Creates the file empty when it is missing and makes it 0600; false when neither works.
bool MakePrivateFile(const QString& path);

// Makes the folder and every folder below it 0700 and every file in them 0600. Symbolic links are neither followed
// nor changed, so nothing outside the folder is touched.
void TightenPrivateTree(const QString& folder);
