/*
 * Sets up a fresh registry for the transfer tests. It provides an image store, exposed through
 * g_pGraphManager and holding the icon sets rows use, plus a CWndFileTransfers whose clock and
 * file opener read and write this fixture's fields. The services are then registered to act on
 * that window. Init, AddFile and Update call them as a plug-in would, and Row looks up a row by
 * handle. TearDown undoes SetUp in reverse so that no global points at a freed object.
 */
#pragma once

#include "FileTransferServices.h"
#include "WndFileTransfers.h"

#include "GraphManager.h"
#include "RegistryFixture.h"
#include "TemporaryHome.h"

#include <QDir>
#include <QImage>

#include <memory>

// Fresh registries with the transfer services on a transfer window object of the test's, a clock the test sets, and
// an image store with the icon sets the rows use ("IC/Group" with its closed and opened images, "IC/Open") and the
// empty-list picture.
class TransferFixture : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(programDir));
        // The store reads and writes in programDir, and its message callback does nothing.
        images = std::make_unique<CGraphManager>(programDir, programDir, [](const QString&, const QString&) {});
        g_pGraphManager = images.get();
        AddPicture(QStringLiteral("IC/Group/Closed"), Qt::red, 16);
        AddPicture(QStringLiteral("IC/Group/Opened"), Qt::green, 16);
        AddPicture(QStringLiteral("IC/Open"), Qt::blue, 16);
        AddPicture(QStringLiteral("Image/IconMain48"), Qt::magenta, 48);
        // "IC/Group" holds two images, the closed and the opened picture; "IC/Open" holds one.
        images->AddIconSet(QStringLiteral("IC/Group"), 2, nullptr);
        images->AddImageToIconSet(QStringLiteral("IC/Group"), QStringLiteral("IC/Group/Closed"));
        images->AddImageToIconSet(QStringLiteral("IC/Group"), QStringLiteral("IC/Group/Opened"));
        images->AddIconSet(QStringLiteral("IC/Open"), 2, nullptr);
        images->AddImageToIconSet(QStringLiteral("IC/Open"), QStringLiteral("IC/Open"));

        transfers = std::make_unique<CWndFileTransfers>();
        // Times come from `now`, which the tests set. Every path the window opens is recorded, and
        // the window is told `openSucceeds`.
        transfers->SetClock([this] { return now; });
        transfers->SetOpener([this](const QString& path) {
            opened << path;
            return openSucceeds;
        });
        registerFileTransferServices([this] { return transfers.get(); });
    }
    void TearDown() override
    {
        // The folder question captures `this`, so it is cleared before the fixture goes.
        SetFolderQuestion(nullptr);
        if (transfers->GetSafeHwnd() != nullptr)
            transfers->DestroyWindow();
        // The window goes first. g_pGraphManager is cleared before the store it points at is
        // freed.
        transfers.reset();
        g_pGraphManager = nullptr;
        images.reset();
        RegistryFixture::TearDown();
    }

    void AddPicture(const QString& id, Qt::GlobalColor colour, int size)
    {
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(colour);
        // The id becomes a file name, so "IC/Group/Closed" is saved as "IC_Group_Closed.png".
        const QString name = QString(id).replace(u'/', u'_') + QStringLiteral(".png");
        ASSERT_TRUE(picture.save(programDir + name));
        ASSERT_GE(images->LoadImageFile(programDir, programDir, name, id), 0);
    }

    zaqResult Call(const char16_t* service, const void* record)
    {
        return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(record), 0);
    }
    // A transfer through "ZAQ/FTInitTransfer"; the record keeps updateTransfer.
    uint32_t Init(const char16_t* contact, const char16_t* folder = nullptr, int32_t state = zaqTransferQueued)
    {
        // The service fills in updateTransfer on this member record. Update calls whichever record
        // the last Init filled.
        transfer = zaqTransfer{};
        transfer.size = sizeof(zaqTransfer);
        transfer.contactId = contact;
        transfer.netClass = u"TEST";
        transfer.netId = 3;
        transfer.state = state;
        transfer.targetFolder = folder;
        return static_cast<uint32_t>(Call(ZAQ_SERVICE_FT_INIT_TRANSFER, &transfer));
    }
    uint32_t AddFile(uint32_t transferHandle, const char16_t* path, uint64_t size)
    {
        const zaqTransferFile file{sizeof(zaqTransferFile), path, size, 0, static_cast<int32_t>(transferHandle)};
        return static_cast<uint32_t>(Call(ZAQ_SERVICE_FT_ADD_FILE, &file));
    }
    int32_t Update(uint32_t handle, int32_t state, uint64_t bytes, const char16_t* text = nullptr)
    {
        const zaqTransferState record{sizeof(zaqTransferState), text, bytes, state};
        return transfer.updateTransfer(handle, &record);
    }
    CFTNode& Row(uint32_t handle) { return *transfers->m_list.RowOf(handle); }

    TemporaryHome home;
    const QString programDir = home.Path() + QStringLiteral("/program/");
    std::unique_ptr<CGraphManager> images;
    std::unique_ptr<CWndFileTransfers> transfers;
    zaqTransfer transfer{};
    // The clock's starting value, which also ends up in keys such as "bob/3/TEST/1700000000".
    int64_t now = 1700000000;
    QStringList opened;
    bool openSucceeds = true;
};
