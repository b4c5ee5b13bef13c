/*
 * Builds, for each test, the globals the option pages read: a profile manager, a settings store
 * and an image store, all inside a temporary home. It also replaces the options environment's
 * callbacks with ones that record into the fixture's fields. SetUp creates profile Jan, selects it
 * and opens its config file as the store. TearDown resets the environment and clears each global
 * pointer before destroying its object, in reverse order of creation. Int and Text read the store
 * with sentinel defaults, so a test can tell an absent key from a stored value.
 */
#pragma once

#include "GraphManager.h"
#include "LogService.h"
#include "OptionsEnvironment.h"
#include "ProfileManager.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"
#include "TemporaryHome.h"
#include "UiSettings.h"

#include <QDir>
#include <QImage>
#include <QUrl>
#include <QStringList>

#include <memory>

// Fresh registries, a profile "Jan" with its settings store, an image store that knows a few pictures, and an
// options environment that records its boxes and answers its questions as a test says.
class OptionsFixture : public RegistryFixture
{
protected:
    void SetUp() override
    {
        // The base registries must be up before the log service registers and the managers are
        // made.
        RegistryFixture::SetUp();
        RegisterLogService();
        ASSERT_TRUE(QDir().mkpath(programDir));
        profiles = std::make_unique<CProfileManager>(programDir);
        g_pProfileManager = profiles.get();
        CProfileInfo request;
        request.name = QStringLiteral("Jan");
        request.flags = CProfileInfo::kCreateInUserRoot;
        // CreateProfile must return 1. LoadProfiles and SelectProfile(0) then make Jan current, so
        // GetProfileDir points at Jan's folder.
        ASSERT_EQ(profiles->CreateProfile(request), 1);
        profiles->LoadProfiles();
        profiles->SelectProfile(0);
        store = std::make_unique<CSettingsStore>(profiles->GetProfileDir() + QStringLiteral("zaq.config"));
        g_pSettingsStore = store.get();
        // Resets the shared UI settings so values from an earlier test do not leak in.
        g_UiSettings = UiSettings();
        images = std::make_unique<CGraphManager>(profiles->GetProfileDir(), programDir,
                                                 [](const QString&, const QString&) {});
        g_pGraphManager = images.get();
        AddPicture(QStringLiteral("Image/IconMain32"), Qt::blue);
        AddPicture(QStringLiteral("Image/Plugin"), Qt::green);

        OptionsEnvironment& environment = GetOptionsEnvironment();
        // Boxes and questions are recorded as "caption|text". askYesNo returns answerYes as it is
        // at call time, so a test may change the answer between clicks.
        environment.messageBox = [this](QWidget*, const QString& text, const QString& caption,
                                        OptionsEnvironment::Icon) { boxes << caption + u'|' + text; };
        environment.askYesNo = [this](QWidget*, const QString& text, const QString& caption) {
            questions << caption + u'|' + text;
            return answerYes;
        };
        environment.chooseFile = [this](QWidget*, const QString&) { return chosenFile; };
        environment.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        environment.clearCertCache = [this] { ++certCacheClears; };
        environment.applyContactListLook = [this](const OptionsEnvironment::ContactListLook& look) {
            looks.push_back(look);
        };
    }
    void TearDown() override
    {
        // Each global pointer is cleared before its object is destroyed, so nothing can reach a
        // destroyed manager.
        ResetOptionsEnvironment();
        g_pGraphManager = nullptr;
        images.reset();
        g_pSettingsStore = nullptr;
        store.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        RegistryFixture::TearDown();
    }

    // A 32 x 32 picture of one colour in the image store under `id`.
    void AddPicture(const QString& id, Qt::GlobalColor colour)
    {
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(colour);
        // Slashes in the id become underscores in the file name, so Image/IconMain32 becomes
        // Image_IconMain32.png.
        const QString name = QString(id).replace(u'/', u'_') + QStringLiteral(".png");
        ASSERT_TRUE(picture.save(programDir + name));
        // A negative result from LoadImageFile fails the setup.
        ASSERT_GE(images->LoadImageFile(programDir, programDir, name, id), 0);
    }

    int32_t Int(const char* key, int32_t defaultValue = -12345)
    {
        // The value starts at the default and GetInt's own result is ignored, so -12345 means the
        // key was absent.
        int32_t value = defaultValue;
        store->GetInt(QString::fromLatin1(key), defaultValue, value);
        return value;
    }
    QString Text(const char* key, const QString& defaultValue = QStringLiteral("<none>"))
    {
        QString value;
        store->GetString(QString::fromLatin1(key), defaultValue, value);
        return value;
    }

    TemporaryHome home;
    // Built from home, which is declared first and therefore constructed first.
    const QString programDir = home.Path() + QStringLiteral("/program/");
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CSettingsStore> store;
    std::unique_ptr<CGraphManager> images;
    QStringList boxes;
    QStringList questions;
    bool answerYes = true;
    QString chosenFile;
    QList<QUrl> opened;
    int certCacheClears = 0;
    std::vector<OptionsEnvironment::ContactListLook> looks;
};
