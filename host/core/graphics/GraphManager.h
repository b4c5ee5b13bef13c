#pragma once

#include "BaseManager.h"
#include "GraphEntry.h"
#include "IconSet.h"
#include "ImagePrefetch.h"

#include "zaq/zaqImages.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

// The process-wide store of named images and icon sets. Images are loaded once, from a PNG file or a module's PNG
// resource, and handed out until shutdown; entries and sets are only ever added. Publishes "ZAQ/Graph/Load" and
// "ZAQ/Graph/LoadIS". Look-ups and additions may come from any thread (plug-ins call the services and the transfer
// services from their own threads), so the lists are guarded; an entry's lazily made icon and bitmap, and a set
// found by pointer, belong to the user-interface thread. Another thread takes a copy of a set (CopyIconSet).
class CGraphManager : public CBaseManager
{
public:
    // Shows the message box that reports an image file that could not be loaded (text, caption).
    using ErrorBox = std::function<void(const QString& text, const QString& caption)>;

    // `profileDir` and `programDir` end with '/': the theme folders are their "userTheme/" and "theme/".
    CGraphManager(QString profileDir, QString programDir, ErrorBox showError);
    ~CGraphManager() override;

    // Loads `folder1` + `fileName`, else (when `folder2` is not empty) `folder2` + `fileName`, as the image `id`; the
    // index of the new entry, or -1 after the error box was shown and the failure flag set.
    int LoadImageFile(const QString& folder1, const QString& folder2, const QString& fileName, const QString& id);
    // The loads that follow take the pictures the prefetch read from the paths they try, each once, instead of
    // reading the files; DropPrefetched ends that.
    void UsePrefetch(std::shared_ptr<CImagePrefetch> prefetch);
    void DropPrefetched();

    CGraphEntry* FindImage(const QString& id) const;
    CxImage* GetImage(const QString& id) const;
    // The image as an icon or a bitmap, made on the first request and kept; null for an unknown id.
    const QIcon* GetIcon(const QString& id);
    const QPixmap* GetBitmap(const QString& id);

    CIconSet* FindIconSet(const QString& name);
    // A copy of the set made under the store's lock, for threads other than the user-interface thread.
    std::optional<CIconSet> CopyIconSet(const QString& name) const;
    // Appends an empty set (no duplicate check) and returns the first set with that name.
    CIconSet* AddIconSet(const QString& name, int32_t placement, zaqIconPrepareProc prepare);
    // Appends the image to the first set of that name's status images; 1, or 0 for an unknown set or image.
    int AddImageToIconSet(const QString& setName, const QString& id);

    // "ZAQ/Graph/Load" and "ZAQ/Graph/LoadIS".
    zaqResult LoadResourceImage(const zaqImageLoad* record);
    zaqResult LoadIconSet(const zaqIconSetLoad* record);

    // Set when an image file could not be loaded; the core start-up ends then.
    bool ImageFailed() const { return m_imageFailed; }

    QString UserThemeFolder() const { return m_profileDir + QStringLiteral("userTheme/"); }
    QString ThemeFolder() const { return m_programDir + QStringLiteral("theme/"); }

private:
    static zaqResult LoadService(zaqWParam wParam, zaqLParam lParam, void* owner);
    static zaqResult LoadIconSetService(zaqWParam wParam, zaqLParam lParam, void* owner);

    // Loads the file as LoadImageFile does, without storing it; null after the error box.
    std::unique_ptr<CGraphEntry> ReadImageFile(const QString& folder1, const QString& folder2, const QString& fileName,
                                               const QString& id);
    bool ReadPicture(const QString& path, CxImage& image);
    CGraphEntry* FindImageUnlocked(const QString& id) const;
    CIconSet* FindIconSetUnlocked(const QString& name) const;
    void AddImagesToSet(CIconSet& set, const QString& folder1, const QString& folder2, const QString& prefix,
                        const int32_t* codes, int32_t count, bool overlays);

    QString m_profileDir;
    QString m_programDir;
    ErrorBox m_showError;
    std::atomic<bool> m_imageFailed = false;
    mutable std::shared_mutex m_lock; // guards the two lists and the sets' contents
    std::vector<std::unique_ptr<CGraphEntry>> m_entries;
    std::vector<std::unique_ptr<CIconSet>> m_iconSets;
    std::vector<zaqServiceHandle> m_services;

    std::shared_ptr<CImagePrefetch> m_pPrefetch;
};

extern CGraphManager* g_pGraphManager;

// Presence status numbers and overlay numbers to the names used in image ids and file names; unknown numbers give
// "available" and "none".
QString statusToIconName(int32_t status);
QString overlayToIconName(int32_t overlay);
// A status name to its number, ignoring case; names other than the seven settable statuses give 1.
int32_t iconNameToStatus(const QString& name);
