/*
 * Creates the check's temporary folder with mkdtemp and removes it, with everything in it, unless
 * it was kept.
 */
#include "UpdateFolder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

CUpdateFolder::CUpdateFolder()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/zaq-update-XXXXXX"));
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    m_path = QFile::decodeName(pattern) + u'/';
    // Without both subfolders the folder is removed and the path cleared, so IsValid is false.
    if (!QDir().mkdir(DownloadFolder()) || !QDir().mkdir(ExtractionFolder())) {
        QDir(m_path).removeRecursively();
        m_path.clear();
    }
}

CUpdateFolder::~CUpdateFolder()
{
    if (IsValid() && !m_keep)
        QDir(m_path).removeRecursively();
}
