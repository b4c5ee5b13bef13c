#pragma once

#include "XImage.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

// Reads picture files on worker threads from its construction, so that decoding them overlaps whatever the program
// does meanwhile; the loads that follow take the pictures instead of reading the files. Made and used on one thread.
class CImagePrefetch
{
public:
    explicit CImagePrefetch(QStringList paths);
    ~CImagePrefetch();
    CImagePrefetch(const CImagePrefetch&) = delete;
    CImagePrefetch& operator=(const CImagePrefetch&) = delete;

    // Waits for the readers the first time. Hands out the picture read from the path once: false when the path was not
    // asked for, could not be read, or was taken already.
    bool Take(const QString& path, CxImage& image);

private:
    void ReadFiles();
    void WaitForReaders();

    const QStringList m_paths;
    std::vector<CxImage> m_images;
    std::vector<char> m_loaded;
    std::atomic<qsizetype> m_next = 0;
    std::vector<std::thread> m_readers;
    bool m_ready = false;
    QHash<QString, qsizetype> m_index;
};
