#pragma once

#include "BuildPaths.h"
#include "GraphManager.h"
#include "RegistryFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Fresh registries, a temporary profile folder and program folder, and an image store on them whose error boxes are
// recorded instead of shown.
class ImageStoreFixture : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_TRUE(profile.isValid() && program.isValid());
        store = std::make_unique<CGraphManager>(
            ProfileDir(), ProgramDir(),
            [this](const QString& text, const QString& caption) { errorBoxes << caption + u'|' + text; });
    }
    void TearDown() override
    {
        store.reset();
        RegistryFixture::TearDown();
    }

    QString ProfileDir() const { return profile.path() + u'/'; }
    QString ProgramDir() const { return program.path() + u'/'; }

    // Copies a picture of the shipped theme to `path` (folders are made as needed).
    static void PutPicture(const QString& shippedName, const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZAQ_TEST_THEME_DIR) + QLatin1Char('/') + shippedName, path))
            << path.toStdString();
    }

    // Copies the whole shipped theme into the program folder's "theme/".
    void InstallShippedTheme() const
    {
        const QDir shipped(QString::fromUtf8(ZAQ_TEST_THEME_DIR));
        for (const QString& name : shipped.entryList({QStringLiteral("*.png")}, QDir::Files))
            PutPicture(name, ProgramDir() + QStringLiteral("theme/") + name);
        for (const QString& name : QDir(shipped.filePath(QStringLiteral("setZAQ"))).entryList(QDir::Files))
            PutPicture(QStringLiteral("setZAQ/") + name, ProgramDir() + QStringLiteral("theme/setZAQ/") + name);
    }

    QTemporaryDir profile;
    QTemporaryDir program;
    QStringList errorBoxes;
    std::unique_ptr<CGraphManager> store;
};
