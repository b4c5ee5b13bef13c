#pragma once

#include "SmsProfile.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CXmlElement;

// "smsProfiles.xml": a root "profiles" with one "profile" per profile (attributes "name" and "guid", a "config"
// element holding the Base64 text), written without declaration or white space and without a ".bak" copy.

// Every child of the root whatever its name, kept when it has a "name", a "guid" and a "config" element.
std::vector<CSmsProfile> SmsProfilesFromXml(const CXmlElement& root);
QByteArray SmsProfilesToXml(const std::vector<CSmsProfile>& profiles);

// A missing file reads as no profiles. A file that exists but cannot be read or holds no complete root is renamed
// aside (".damaged") first, so that writing the empty list never replaces it.
std::vector<CSmsProfile> LoadSmsProfiles(const QString& path);
// Written to a temporary file renamed over the old one; a failure is logged and leaves the old file.
bool SaveSmsProfiles(const QString& path, const std::vector<CSmsProfile>& profiles);
