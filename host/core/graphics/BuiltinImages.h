#pragma once

#include "GraphManager.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// Fills the image store with the host's own pictures from the theme folders (the profile's "userTheme/" first, then
// the program's "theme/"): 41 images, the status set "ZAQ/Icon" and the decoration sets of contact-list items. A row
// that fails shows its error box and the rest are still loaded; the store's failure flag tells the start-up.
void loadBuiltinImages(CGraphManager& store);

// Starts reading the host's own pictures from the program's "theme/" folder, before the profile (and with it the
// user's theme) is known; the store's loads take them where the user's theme has no file of its own.
std::shared_ptr<CImagePrefetch> StartBuiltinImagePrefetch(const QString& programDir);

// The core start-up's step for images: logs "Loading graphics", registers the store ("GrapMan") with the manager
// registry, which must exist, and loads the built-in images, taking what the prefetch read (started here without
// one). False when an image is missing: the start-up ends then. Else logs "Graphics loaded".
bool StartImageStore(const QString& profileDir, const QString& programDir, CGraphManager::ErrorBox showError,
                     std::shared_ptr<CImagePrefetch> prefetch = nullptr);

// The procedure of the sets "IC/Phone" and "IC/Mobile": the contact's "phone" or "cell" field as the hint, and a
// double-click handed to "EXT/Phone/Prepare" or "EXT/Cell/Prepare" when a plug-in offers it.
zaqResult phoneIconPrepare(zaqHintRequest* record, zaqWParam reserved);

// Reads an extended contact field: contact id, net class, net id, field name, default. The extended-field store sets
// it when it starts; until then every field reads as its default.
using ExtendedFieldReader = std::function<QString(const QString& contactId, const QString& netClass, int32_t netId,
                                                  const QString& field, const QString& defaultValue)>;
void SetExtendedFieldReader(ExtendedFieldReader reader);
