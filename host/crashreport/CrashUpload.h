#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Sends the crash zip to the crash service with the HTTP client: the text field "guid" with the machine identifier
// and the file field "crashFile" with the zip, in the client's order (crashFile first). `progress` hears the bytes
// sent per thousand between portions. False for every failure: an address that is neither http nor https, a zip
// that is not there (nothing is sent then), any error of the client, or an HTTP error status in the answer.
bool UploadCrashZip(const QString& address, const QString& zipPath, const QByteArray& machineId,
                    const std::function<void(int perMille)>& progress);

// Where crash reports go: the per-user setting "Crash/UploadUrl" of ~/.config/zaq/zaq.conf, by default the crash
// service's address of this build.
QString CrashUploadAddress();
