#pragma once

#include "TlenFile.h"

#include "XmlElement.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The account's file transfers: the list of transfer objects (kept until the plug-in stops, whatever became of
// them), "PFInitSendFile" that offers files to a contact, the `f` elements of the negotiation that arrive from the
// stream, the questions and rows they ask of the host's transfer window, and the stop of them all at unload.
// One offer's question is open at a time: the host's question runs an event loop of its own, so offers that arrive
// meanwhile wait their turn (a bounded number of them, and fewer of any one contact; past that they are refused), and
// each next one is asked from the event loop once the one before is answered, never inside it. Nor is a question
// asked while the elements of the read that brought its offer are handled: they would wait for the user's answer
// behind later packets that the question's event loop reads. An accepted transfer takes no more files and bytes than
// its question showed. Only the user's yes accepts an offer; once the program's exit has begun no question is asked
// and the offers that wait are dropped.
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
        CTlenFile::Bounds bounds;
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
    // The elements of one read are handled: the question of an offer among them is asked now.
    void OnReadDispatched();
    // The first transfer with that id (and that peer, when one is given) that is still under way, else the first that
    // has ended.
    CTlenFile* FindTransfer(const QString& id, const QString& peer = QString()) const;
    // Takes the transfer into the list; an accepted receive waits for its peer's address from now on.
    void AddTransfer(std::unique_ptr<CTlenFile> transfer);
    // The plug-in stops: every transfer still under way is aborted, and the list is emptied.
    void StopAllTransfers();
    const std::vector<std::unique_ptr<CTlenFile>>& Transfers() const { return m_transfers; }

    // The own address from "Tlen/P2P/Auto" and "Tlen/P2P/Host".
    OwnAddress ReadOwnAddress() const;
    static OwnAddress SplitHostSetting(const QString& value);
    // What the offer question says of the files: one file by name, several by count, with their size.
    static QString DescribeOffer(int32_t count, const QString& name, uint32_t size);
    static QString ReadableSize(uint32_t size);
    // A new transfer's id from a random number: at least two digits, since the peer drops an element whose id is
    // shorter, and below 32768.
    static QString TransferId(uint32_t random);
    // "Tlen/P2P/Path" unless set: the folder received files go to, "%from%" standing for the sender.
    static QString DefaultTargetFolder();

    static constexpr int32_t kFolderCapacity = 4096;
    static constexpr uint32_t kDefaultPort = 448;
    // Offers that may wait while a question is open; the ones past them are refused.
    static constexpr size_t kMaxWaitingOffers = 16;
    // Of those, the offers of one contact (the sender's bare id); its further ones are refused, so that a contact who
    // floods leaves the others room.
    static constexpr size_t kMaxWaitingOffersPerContact = 4;

private:
    struct Offer
    {
        QString id;
        QString from;
        QString question;
        // What the question shows, the most the accepted transfer takes.
        uint32_t count = 0;
        uint32_t size = 0;
    };

    std::unique_ptr<CTlenFile> MakeTransfer() const;
    void OnOffer(const CXmlElement& element, const QString& id, const QString& from);
    size_t WaitingOffersFrom(const QString& from) const;
    void RefuseOffer(const QString& id, const QString& from, const QString& reason);
    // Drops the offer of that id and sender that waits to be asked; whether there was one.
    bool WithdrawOffer(const QString& id, const QString& from);
    void Ask(const Offer& offer);
    void AskNextLater();
    void AskNext();
    void DropOffersAtExit();
    void OpenTransferRow(CTlenFile& transfer, const QString& contact, int32_t state, int32_t direction,
                         const QString& folder);
    void SendElement(const QString& id, const QString& to, const QString& event) const;
    void Log(const QString& text, int level) const;

    Environment m_environment;
    std::vector<std::unique_ptr<CTlenFile>> m_transfers;
    // The offer that found no question open, asked once its read is handled; the ones behind it wait.
    std::optional<Offer> m_heldOffer;
    std::deque<Offer> m_waitingOffers;
    bool m_asking = false;
    // The receiver of the calls posted to the event loop: they are dropped with it.
    std::unique_ptr<QObject> m_postContext = std::make_unique<QObject>();
};
