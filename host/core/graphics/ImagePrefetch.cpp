/*
 * Reads a list of PNG files on up to three worker threads that share an atomic counter. The first
 * Take, or the destructor, joins them and reads what is left. It then indexes by path the pictures
 * that loaded, so that each can be taken once.
 */
#include "ImagePrefetch.h"

#include <algorithm>
#include <system_error>

namespace {

// Threads that read the files; the thread that made the prefetch goes on with its own work.
constexpr unsigned kReaderThreads = 3;

} // namespace

CImagePrefetch::CImagePrefetch(QStringList paths)
    : m_paths(std::move(paths)), m_images(m_paths.size()), m_loaded(m_paths.size(), 0)
{
    // hardware_concurrency may answer 0, so there is at least one reader: 0 gives 1, and 8 cores
    // give min(3, 8) = 3.
    const unsigned readers = std::min(kReaderThreads, std::max(std::thread::hardware_concurrency(), 1u));
    try {
        for (unsigned count = 0; count < readers; ++count)
            m_readers.emplace_back([this] { ReadFiles(); });
    } catch (const std::system_error&) {
        // Fewer readers: the first Take reads what is left.
    }
}

CImagePrefetch::~CImagePrefetch()
{
    WaitForReaders();
}

void CImagePrefetch::ReadFiles()
{
    // The atomic post-increment hands each index to one thread only, so readers write distinct
    // slots of both vectors.
    for (qsizetype index = m_next++; index < m_paths.size(); index = m_next++)
        m_loaded[index] = m_images[index].Load(m_paths[index], CXIMAGE_FORMAT_PNG) ? 1 : 0;
}

void CImagePrefetch::WaitForReaders()
{
    // Later calls return here, so the threads are joined and the index is built once.
    if (m_ready)
        return;
    for (std::thread& reader : m_readers)
        reader.join();
    m_readers.clear();
    // Reads whatever the readers left, such as every path when no thread could be started; after a
    // full pass the counter is already past the end.
    ReadFiles();
    for (qsizetype index = 0; index < m_paths.size(); ++index)
        if (m_loaded[index] != 0)
            m_index.insert(m_paths[index], index);
    m_ready = true;
}

bool CImagePrefetch::Take(const QString& path, CxImage& image)
{
    WaitForReaders();
    const auto found = m_index.constFind(path);
    if (found == m_index.cend())
        return false;
    image = std::move(m_images[*found]);
    m_index.erase(found);
    return true;
}
