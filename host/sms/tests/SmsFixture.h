/*
 * Base fixture for SMS tests. It provides fresh registries from RegistryFixture, a temporary
 * folder for the profile file, and prompt hooks that are replaced by recorders. MakeRegistry
 * builds a CSmsTransportManager on the folder's profile file and makes it reachable through
 * g_pSmsTransportManager. TearDown deletes the registry first, then restores the prompts and
 * finally the registries, so tests that never call DeleteRegistry still leave no global pointing
 * at freed memory.
 */
#pragma once

#include "FunctionManager.h"
#include "RegistryFixture.h"
#include "SmsPrompts.h"
#include "SmsTransportManager.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Fresh registries, a folder for the profile file, the SMS registry on it, and prompts that are recorded rather than
// shown ("caption|text" for a box, "balloon|text" for a balloon).
class SmsFixture : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        GetSmsPrompts().messageBox = [this](QWidget*, const QString& text, const QString& caption, QMessageBox::Icon) {
            // For example, a box with caption "Błąd" and text "X" is recorded as "Błąd|X".
            prompts << caption + u'|' + text;
        };
        GetSmsPrompts().balloon = [this](QWidget*, const QString& text) {
            prompts << QStringLiteral("balloon|") + text;
        };
    }
    void TearDown() override
    {
        DeleteRegistry();
        ResetSmsPrompts();
        RegistryFixture::TearDown();
    }

    QString ProfilePath() const { return folder.filePath(QStringLiteral("smsProfiles.xml")); }
    void WriteProfiles(const QByteArray& content)
    {
        // Writing must happen before MakeRegistry, because the tests call MakeRegistry after
        // WriteProfiles so the manager sees the file.
        QFile file(ProfilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray ReadProfiles() const
    {
        QFile file(ProfilePath());
        // "<missing>" lets a test tell a file that was never written apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void MakeRegistry()
    {
        registry = std::make_unique<CSmsTransportManager>(ProfilePath());
        g_pSmsTransportManager = registry.get();
    }
    void DeleteRegistry()
    {
        // The global is cleared before the manager is freed, so no caller can reach a manager that
        // is being destroyed through it.
        g_pSmsTransportManager = nullptr;
        registry.reset();
    }
    // Registers a transport through the service, as a plug-in does.
    zaqResult RegisterTransport(const char16_t* id, const char16_t* name, zaqSmsSendProc send = nullptr,
                                zaqSmsConfigureProc configure = nullptr)
    {
        // The record is zeroed and given its size, so any procedure left out stays null.
        zaqSmsTransport record{};
        record.size = sizeof(record);
        record.id = id;
        record.name = name;
        record.send = send;
        record.configure = configure;
        // The record's address goes through the service as the wParam, and the service's result is
        // returned unchanged.
        return g_pFunctionManager->CallService(ZAQ_SERVICE_SMST_REGISTER, reinterpret_cast<zaqWParam>(&record), 0);
    }

    QTemporaryDir folder;
    std::unique_ptr<CSmsTransportManager> registry;
    QStringList prompts;
};
