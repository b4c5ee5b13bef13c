#pragma once

#include "TlenFile.h"

#include "XmlElement.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The account's file transfers: the list of transfer objects (kept until the plug-in stops, whatever became of
// them), "PFInitSendFile" that offers files to a contact, the `f` elements of the negotiation that arrive from the
// stream, the questions and rows they ask of the host's transfer window, and the stop of them all at unload.
// User-interface thread only; the transfers' workers never touch the list.
class CTlenTransfers
{
public:
    struct Environment
    {
        int32_t netId = 0;
        // Sends an element on the Tlen stream; any thread.
        std::function<void(const QString& element)> sendText;
        // The address best-server detection found for this machine; empty while none is known.
        std::function<QString()> detectedAddress;
        CTlenFile::Pauses pauses;
    };
    struct OwnAddress
    {
        QString host;
        uint32_t port = 0;
    };

    explicit CTlenTransfers(Environment environment);
    ~CTlenTransfers();

    CTlenTransfers(const CTlenTransfers&) = delete;
    CTlenTransfers& operator=(const CTlenTransfers&) = delete;

    // "PFInitSendFile": the file dialog, then the offer; 1 when the user cancelled the dialog, else 0 (also for no
    // contact, when nothing is shown).
    zaqResult InitSendFile(const zaqContactId* contact);
    // Offers the files at these paths to the contact (event 1); 0.
    zaqResult OfferFiles(const QString& contact, const QStringList& paths);
    void OnFilePacket(const CXmlElement& element);
    // The first transfer with that id (and that peer, when one is given).
    CTlenFile* FindTransfer(const QString& id, const QString& peer = QString()) const;
    void AddTransfer(std::unique_ptr<CTlenFile> transfer);
    // The plug-in stops: every transfer still under way is aborted, and the list is emptied.
    void StopAllTransfers();
    const std::vector<std::unique_ptr<CTlenFile>>& Transfers() const { return m_transfers; }

    // The own address from "Tlen/P2P/Auto" and "Tlen/P2P/Host".
    OwnAddress ReadOwnAddress() const;
    static OwnAddress SplitHostSetting(const QString& value);
    // What the offer question says of the files: one file by name, several by count, with their size.
    static QString DescribeOffer(int32_t count, const QString& name, int32_t size);
    static QString ReadableSize(int32_t size);
    // A new transfer's id from a random number: at least two digits, since the peer drops an element whose id is
    // shorter, and below 32768.
    static QString TransferId(uint32_t random);
    // "Tlen/P2P/Path" unless set: the folder received files go to, "%from%" standing for the sender.
    static QString DefaultTargetFolder();

    static constexpr int32_t kFolderCapacity = 4096;
    static constexpr uint32_t kDefaultPort = 448;

private:
    std::unique_ptr<CTlenFile> MakeTransfer() const;
    void OnOffer(const CXmlElement& element, const QString& id, const QString& from);
    void OpenTransferRow(CTlenFile& transfer, const QString& contact, int32_t state, int32_t direction,
                         const QString& folder);
    void SendElement(const QString& id, const QString& to, const QString& event) const;
    void Log(const QString& text, int level) const;

    Environment m_environment;
    std::vector<std::unique_ptr<CTlenFile>> m_transfers;
};
