/*
 * Carries out the transfer list's work on the user-interface thread. Outgoing files come from the
 * dialog paths: a transfer object gets its host row and one file row per path, and the offer
 * element goes out. Incoming `f` elements are sorted by event number. An offer goes to the held
 * slot or the bounded queue; events 4 to 8 reach the matching transfer. Questions are started by
 * AskNext, either after a read is dispatched or posted through m_postContext. m_asking stops a
 * question from opening inside another's event loop.
 */
#include "TlenTransfers.h"

#include "JidParts.h"

#include "FileDialog.h"
#include "Messages.h"
#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"
#include "ProgramExit.h"
#include "WireText.h"
#include "mortar/CodePage.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <utility>

namespace {

// The tag of every log line written by Log, and the network class each host transfer row is opened
// with.
constexpr char16_t kTag[] = u"TLFT";
constexpr char16_t kNetClass[] = u"TLEN";
// Labels and patterns alternate, separated by '|', and '||' ends the list.
constexpr char16_t kFileFilter[] = u"Wszystkie pliki (*.*)|*.*|Grafika|*.jpg;*.jpe*;*.gif;*.png;*.bmp;*.psd;*.psp*|"
                                   u"Archiwa|*.zip;*.rar;*.7z;*.gz;*.tar;*.bz2||";
constexpr uint32_t kTransferIdEnd = 32768;
constexpr uint32_t kFirstTwoDigitId = 10;
// StopAllTransfers waits this long after asking every transfer to stop, then forces the ones still
// running.
constexpr int kStopGraceMs = 100;
constexpr uint64_t kMaxOfferTotal = CTlenFile::kLargestOfferTotal;

// The pointer reads the string's own storage, so it holds only while that QString lives unchanged.
// Each row built with it is passed to a host call before its strings go.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// A decimal number as the C library reads one: blanks, a sign, the digits that follow; 0 without digits, and the
// nearest 32-bit value for one that does not fit.
int32_t DecimalInt(const QString& text)
{
    // "  -12abc" gives -12, "abc" gives 0, "99999999999" gives 2147483647.
    const long long value = std::strtoll(text.toLatin1().constData(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A decimal number read as unsigned 32 bits: 0 below, 4294967295 above.
uint32_t DecimalUnsigned(const QString& text)
{
    // "-5" gives 0, "5000000000" gives 4294967295.
    const long long value = std::strtoll(text.toLatin1().constData(), nullptr, 10);
    return static_cast<uint32_t>(std::clamp<long long>(value, 0, UINT32_MAX));
}

// The offer of a transfer's files; the total stops at 4294967295 for 4 GiB and more.
QString OfferElement(const QString& id, const QString& contact, uint64_t total, const std::vector<TlenFileEntry>& files)
{
    // Event 1 is the offer; `s` carries the total clamped to kMaxOfferTotal and `c` the file
    // count.
    XmlAttributes offer{{QStringLiteral("i"), id},
                        {QStringLiteral("t"), contact},
                        {QStringLiteral("e"), QStringLiteral("1")},
                        {QStringLiteral("s"), QString::number(std::min(total, kMaxOfferTotal))},
                        {QStringLiteral("c"), QString::number(files.size())}};
    // The receiver's question names a single file by this attribute, free text in its wire form.
    if (files.size() == 1) {
        // A copy, since EncodeWireText rewrites its argument in place and the entry's name must
        // stay as shown in the rows.
        QString name = files.front().name;
        EncodeWireText(name);
        offer.push_back({QStringLiteral("n"), name});
    }
    return lutCP(QStringLiteral("f"), {}, offer);
}

// An unset key yields defaultText.
QString Setting(const char16_t* key, const QString& defaultText)
{
    QString value;
    GetSettingString(key, defaultText, value);
    return value;
}

} // namespace

CTlenTransfers::CTlenTransfers(Environment environment) : m_environment(std::move(environment)) {}

CTlenTransfers::~CTlenTransfers() = default;

QString CTlenTransfers::DefaultTargetFolder()
{
    // "%from%" stays in the text; it is not replaced here.
    return QDir::homePath() + QStringLiteral("/_zaq_files/%from%/");
}

void CTlenTransfers::Log(const QString& text, int level) const
{
    PluginLog(kTag, text, level);
}

// Each transfer gets the same send function, pauses and bounds. The user name is read from the
// settings at creation, so a changed setting reaches only later transfers.
std::unique_ptr<CTlenFile> CTlenTransfers::MakeTransfer() const
{
    CTlenFile::Environment environment;
    environment.sendText = m_environment.sendText;
    environment.userName = wtoi2(Setting(u"Tlen/User", QString()));
    environment.pauses = m_environment.pauses;
    environment.bounds = m_environment.bounds;
    return std::make_unique<CTlenFile>(std::move(environment));
}

CTlenTransfers::OwnAddress CTlenTransfers::SplitHostSetting(const QString& value)
{
    // Splits at the first colon. "host:1234" gives host and 1234, "host" gives port 448, and
    // "host:" or "host:x" gives port 0.
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0)
        return {value, kDefaultPort};
    return {value.left(colon), DecimalUnsigned(value.mid(colon + 1))};
}

CTlenTransfers::OwnAddress CTlenTransfers::ReadOwnAddress() const
{
    if (GetSettingInt(u"Tlen/P2P/Auto", 1) != 0) {
        const QString detected = m_environment.detectedAddress ? m_environment.detectedAddress() : QString();
        return {detected.isEmpty() ? QStringLiteral("0.0.0.0") : detected, kDefaultPort};
    }
    return SplitHostSetting(Setting(u"Tlen/P2P/Host", QStringLiteral("localhost:448")));
}

QString CTlenTransfers::ReadableSize(uint32_t size)
{
    static const char16_t* const kUnits[] = {u"B", u"kiB", u"MiB", u"GiB"};
    double value = size;
    size_t unit = 0;
    // Divides by 1024 while above 999, stopping at GiB. 1536 gives "1.50 kiB", 1000 gives "0.98
    // kiB", and 4294967295 gives "4.00 GiB".
    while (value > 999 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 2) + u' ' + QString::fromUtf16(kUnits[unit]);
}

QString CTlenTransfers::TransferId(uint32_t random)
{
    return QString::number(kFirstTwoDigitId + random % (kTransferIdEnd - kFirstTwoDigitId));
}

QString CTlenTransfers::DescribeOffer(int32_t count, const QString& name, uint32_t size)
{
    // ReadableSize always puts one blank between number and unit, so splitting there yields both
    // parts for the sentence.
    const QString readable = ReadableSize(size);
    const qsizetype blank = readable.indexOf(u' ');
    const QString value = readable.left(blank);
    const QString unit = readable.mid(blank + 1);
    if (count == 1)
        return QStringLiteral("plik: '%1' o rozmiarze: %2 %3").arg(name, value, unit);
    return QStringLiteral("%1 plików o rozmiarze %2 %3").arg(QString::number(count), value, unit);
}

zaqResult CTlenTransfers::InitSendFile(const zaqContactId* contact)
{
    // No dialog is shown without a contact.
    if (contact == nullptr || contact->contactId == nullptr)
        return 0;
    CFileDialog dialog(TRUE, QString(), QString(),
                       OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING,
                       QString::fromUtf16(kFileFilter));
    if (dialog.DoModal() != IDOK)
        return 1;
    return OfferFiles(QString::fromUtf16(contact->contactId), dialog.GetPathNames());
}

zaqResult CTlenTransfers::OfferFiles(const QString& contact, const QStringList& paths)
{
    // The name shown is the part after the last '/', or the whole path when it has none. Size and
    // handle start at 0 and are filled in below.
    std::unique_ptr<CTlenFile> transfer = MakeTransfer();
    for (const QString& path : paths)
        transfer->AddFile({path.mid(path.lastIndexOf(u'/') + 1), 0, path, 0});
    // When no file was taken, nothing is offered and the transfer object is dropped.
    if (transfer->Files().empty())
        return 0;
    transfer->SetPeer(contact);
    transfer->SetId(TransferId(QRandomGenerator::system()->generate()));
    const OwnAddress own = ReadOwnAddress();
    transfer->SetOwnAddress(own.host, own.port);
    // The transfer row is opened before the files, since each file row names the transfer's
    // handle.
    OpenTransferRow(*transfer, contact, zaqTransferQueued, zaqTransferSending, QString());
    uint64_t total = 0;
    for (TlenFileEntry& file : transfer->Files()) {
        const QFileInfo info(file.path);
        // A file that no longer exists counts as 0 bytes. The total is summed in 64 bits and
        // clamped only in the offer.
        file.size = info.exists() ? static_cast<uint64_t>(info.size()) : 0;
        total += file.size;
        zaqTransferFile row{sizeof(zaqTransferFile), Utf16(file.name), file.size, zaqTransferQueued,
                            static_cast<int32_t>(transfer->TransferHandle())};
        file.handle =
            static_cast<intptr_t>(CPluginHost::CallService(ZAQ_SERVICE_FT_ADD_FILE, reinterpret_cast<zaqWParam>(&row)));
    }
    // Marked sending before it is listed, so AddTransfer does not set it waiting for a peer's
    // address.
    transfer->SetSending(true);
    // Without a send function no offer goes out, yet the transfer is still listed.
    if (m_environment.sendText)
        m_environment.sendText(OfferElement(transfer->GetId(), contact, total, transfer->Files()));
    AddTransfer(std::move(transfer));
    return 0;
}

void CTlenTransfers::OpenTransferRow(CTlenFile& transfer, const QString& contact, int32_t state, int32_t direction,
                                     const QString& folder)
{
    CPluginHost::CallService(ZAQ_SERVICE_FT_PREPARE_WND);
    const QString status = QStringLiteral("---");
    // The contact, status and folder strings outlive the call, so the pointers held in the row
    // stay valid. A null folder is passed as no folder at all.
    zaqTransfer row{sizeof(zaqTransfer),
                    Utf16(contact),
                    kNetClass,
                    m_environment.netId,
                    0,
                    nullptr,
                    state,
                    direction,
                    Utf16(status),
                    folder.isNull() ? nullptr : Utf16(folder)};
    const zaqResult handle = CPluginHost::CallService(ZAQ_SERVICE_FT_INIT_TRANSFER, reinterpret_cast<zaqWParam>(&row));
    // row.updateTransfer is read after the host call, together with the handle the call returned.
    transfer.SetTransfer(static_cast<intptr_t>(handle), row.updateTransfer, state);
}

// An ended transfer stays in the list, so its id is answered before that of a later transfer only when no transfer of
// that id is still under way.
CTlenFile* CTlenTransfers::FindTransfer(const QString& id, const QString& peer) const
{
    // With id 7 at [ended A, running B], B is returned; with [ended A, ended C], A is returned. A
    // null peer matches every peer, and a given one is compared with the bare part of the stored
    // peer.
    CTlenFile* ended = nullptr;
    for (const std::unique_ptr<CTlenFile>& transfer : m_transfers) {
        if (transfer->GetId() != id || (!peer.isNull() && SplitJid(transfer->GetPeer()).bare != peer))
            continue;
        if (!transfer->Ended())
            return transfer.get();
        if (ended == nullptr)
            ended = transfer.get();
    }
    return ended;
}

void CTlenTransfers::AddTransfer(std::unique_ptr<CTlenFile> transfer)
{
    // Only receives wait; an outgoing transfer has already set itself sending.
    if (!transfer->Sending())
        transfer->WaitForPeer();
    m_transfers.push_back(std::move(transfer));
}

void CTlenTransfers::SendElement(const QString& id, const QString& to, const QString& event) const
{
    if (m_environment.sendText)
        m_environment.sendText(
            lutCP(QStringLiteral("f"), {},
                  {{QStringLiteral("i"), id}, {QStringLiteral("t"), to}, {QStringLiteral("e"), event}}));
}

// Events 4 to 8 come only from the transfer's peer: anyone else could end it or lead it to an address of theirs.
void CTlenTransfers::OnFilePacket(const CXmlElement& element)
{
    // A missing event reads as 0 and is logged as not understood. The sender is reduced to its
    // bare id, so a resource part never decides a match.
    const int32_t event = DecimalInt(element.GetAttribute(QStringLiteral("e"), QStringLiteral("0")));
    const QString id = element.GetAttribute(QStringLiteral("i"), QString());
    const QString from = SplitJid(element.GetAttribute(QStringLiteral("f"), QString())).bare;
    // Ids shorter than two characters are dropped, the same rule TransferId keeps for its own ids.
    if (id.size() < 2) {
        Log(QStringLiteral("Invalid packet received (no id)"), 1);
        return;
    }
    if (from.size() < 2) {
        Log(QStringLiteral("Invalid packet received (no from)"), 1);
        return;
    }
    if (event == 1) {
        OnOffer(element, id, from);
        return;
    }
    // Events 2 and 3 and anything above 8 are logged and ignored.
    if (event < 4 || event > 8) {
        Log(QStringLiteral("We don't understand this packet"), 1);
        return;
    }
    // An end for an offer not yet asked removes it from the held slot or the queue. It never
    // reaches the transfer list.
    if ((event == 4 || event == 8) && WithdrawOffer(id, from))
        return;
    CTlenFile* transfer = FindTransfer(id, from);
    if (transfer == nullptr) {
        Log(QStringLiteral("Invalid packet received (no valid id)"), 0);
        return;
    }
    // An end would turn a finished row into a failed one, another connection would write the files again or read them
    // afresh from the disk.
    if (transfer->Ended()) {
        Log(QStringLiteral("Event %1 for the ended transfer %2 of %3, ignored").arg(event).arg(id, from), 1);
        return;
    }
    if (event == 4 || event == 8) {
        // Events 4 and 8 both abort, differing only in the flag passed.
        transfer->Abort(event == 4);
    } else if (event == 5) {
        transfer->StartListen();
    } else {
        // Events 6 and 7 carry the address to connect to. A missing or malformed port reads as 0,
        // and one out of range is clamped.
        const QString host = element.GetAttribute(QStringLiteral("a"), QString());
        const uint32_t port = DecimalUnsigned(element.GetAttribute(QStringLiteral("p"), QString()));
        transfer->SetPeerAddress(host, port);
        Log(QStringLiteral("Establishing connection to: ") + host + u':' + QString::number(port), 5);
        transfer->StartConnect();
    }
}

// The offer's total is unsigned: a sender stops it at 4294967295 for 4 GiB and more.
void CTlenTransfers::OnOffer(const CXmlElement& element, const QString& id, const QString& from)
{
    const int32_t count = DecimalInt(element.GetAttribute(QStringLiteral("c"), QStringLiteral("0")));
    const uint32_t size = DecimalUnsigned(element.GetAttribute(QStringLiteral("s"), QString()));
    // A name is read only for a single file and is turned back from its wire form.
    QString name = count == 1 ? element.GetAttribute(QStringLiteral("n"), QString()) : QString();
    DecodeWireText(name);
    // A negative count is stored as 0 in the cap, while DescribeOffer shows the count as received.
    Offer offer{id, from, QStringLiteral("Czy chcesz odebrać %1 od %2?").arg(DescribeOffer(count, name, size), from),
                static_cast<uint32_t>(std::max(count, 0)), size};
    // The first offer, arriving while nothing is asked or queued, is held until its read has been
    // dispatched.
    if (!m_asking && !m_heldOffer && m_waitingOffers.empty()) {
        m_heldOffer = std::move(offer);
        return;
    }
    // The held offer does not count toward either limit. With 16 queued the 17th is refused, and a
    // contact's fifth queued offer is refused too.
    if (m_waitingOffers.size() >= kMaxWaitingOffers) {
        RefuseOffer(id, from, QStringLiteral("Too many file offers wait for an answer"));
        return;
    }
    if (WaitingOffersFrom(from) >= kMaxWaitingOffersPerContact) {
        RefuseOffer(id, from, QStringLiteral("Too many file offers of one contact wait for an answer"));
        return;
    }
    m_waitingOffers.push_back(std::move(offer));
}

size_t CTlenTransfers::WaitingOffersFrom(const QString& from) const
{
    return static_cast<size_t>(std::count_if(m_waitingOffers.begin(), m_waitingOffers.end(),
                                             [&from](const Offer& offer) { return offer.from == from; }));
}

// Refused as the user's "no" would be.
void CTlenTransfers::RefuseOffer(const QString& id, const QString& from, const QString& reason)
{
    Log(QStringLiteral("%1, refused offer %2 from %3").arg(reason, id, from), 1);
    // Event 4, the same element the user's "no" sends.
    SendElement(id, from, QStringLiteral("4"));
}

// An offer its sender ended before the user was asked about it is never asked: accepted, it would wait for a peer
// that has gone.
bool CTlenTransfers::WithdrawOffer(const QString& id, const QString& from)
{
    // Both id and sender must match. The held slot is checked first, then only the first matching
    // queued offer is removed.
    const auto isIt = [&](const Offer& offer) { return offer.id == id && offer.from == from; };
    if (m_heldOffer && isIt(*m_heldOffer)) {
        m_heldOffer.reset();
    } else {
        const auto waiting = std::find_if(m_waitingOffers.begin(), m_waitingOffers.end(), isIt);
        if (waiting == m_waitingOffers.end())
            return false;
        m_waitingOffers.erase(waiting);
    }
    Log(QStringLiteral("Offer %1 of %2 withdrawn before it was asked").arg(id, from), 1);
    return true;
}

void CTlenTransfers::Ask(const Offer& offer)
{
    std::unique_ptr<CTlenFile> transfer = MakeTransfer();
    // One element longer than the capacity and zero-filled, so the proposal, cut to
    // kFolderCapacity units, always ends in a NUL. The host may edit it in place, and it is read
    // back up to that NUL.
    std::vector<char16_t> folder(kFolderCapacity + 1, u'\0');
    const QString proposed = Setting(u"Tlen/P2P/Path", DefaultTargetFolder()).left(kFolderCapacity);
    std::copy_n(proposed.utf16(), proposed.size(), folder.begin());
    zaqTransferConfirm confirm{sizeof(zaqTransferConfirm), Utf16(offer.question), folder.data(), kFolderCapacity,
                               Utf16(offer.from)};
    // m_asking stays set across the host call, so offers and AskNext calls arriving from the
    // question's event loop queue up instead of opening a second question.
    m_asking = true;
    const zaqResult answer =
        CPluginHost::CallService(ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION, reinterpret_cast<zaqWParam>(&confirm));
    m_asking = false;
    // The next question is posted before this answer is handled, whatever the answer is.
    AskNextLater();
    transfer->SetTargetFolder(QString::fromUtf16(folder.data()));
    if (answer == ZAQ_TRANSFER_ANSWER_NO) {
        SendElement(offer.id, offer.from, QStringLiteral("4"));
        return;
    }
    // Only the user's own yes accepts; a cancel, and a question that ended without an answer, tell the sender nothing.
    if (answer != ZAQ_TRANSFER_ANSWER_YES)
        return;
    // Event 5 accepts, and the transfer is capped to the count and size the question showed.
    SendElement(offer.id, offer.from, QStringLiteral("5"));
    transfer->SetId(offer.id);
    transfer->SetPeer(offer.from);
    transfer->SetAcceptedOffer(offer.count, offer.size);
    const OwnAddress own = ReadOwnAddress();
    transfer->SetOwnAddress(own.host, own.port);
    OpenTransferRow(*transfer, offer.from, zaqTransferConnecting, zaqTransferReceiving, transfer->TargetFolder());
    AddTransfer(std::move(transfer));
}

void CTlenTransfers::AskNextLater()
{
    if (!m_waitingOffers.empty())
        QMetaObject::invokeMethod(
            m_postContext.get(), [this] { AskNext(); }, Qt::QueuedConnection);
}

void CTlenTransfers::OnReadDispatched()
{
    AskNext();
}

void CTlenTransfers::AskNext()
{
    if (m_asking || (!m_heldOffer && m_waitingOffers.empty()))
        return;
    if (CProgramExit::Begun()) {
        DropOffersAtExit();
        return;
    }
    // The held offer came before every waiting one.
    std::optional<Offer> next = std::exchange(m_heldOffer, std::nullopt);
    if (!next) {
        next = std::move(m_waitingOffers.front());
        m_waitingOffers.pop_front();
    }
    Ask(*next);
}

// Nobody is left to answer them, and the sender is told nothing, as after a cancel.
void CTlenTransfers::DropOffersAtExit()
{
    // Counted before clearing, for the log line.
    const size_t dropped = (m_heldOffer ? 1 : 0) + m_waitingOffers.size();
    m_heldOffer.reset();
    m_waitingOffers.clear();
    Log(QStringLiteral("The program is closing, file offers not asked: %1").arg(dropped), 1);
}

void CTlenTransfers::StopAllTransfers()
{
    // Offers are cleared first, so no question can open during the stop.
    m_heldOffer.reset();
    m_waitingOffers.clear();
    for (const std::unique_ptr<CTlenFile>& transfer : m_transfers)
        transfer->RequestAbort();
    // The grace wait is skipped when there is nothing to stop.
    if (!m_transfers.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopGraceMs));
    for (const std::unique_ptr<CTlenFile>& transfer : m_transfers)
        if (transfer->Running())
            transfer->Abort(false);
    // Clearing destroys every transfer object, ended ones included.
    m_transfers.clear();
}
