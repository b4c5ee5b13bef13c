// The file transfer's direct link: its bytes, both workers against the scripted peer (directly on a socket pair and
// through the listening and connecting of the transfer object), the reverse connection and the failures, and what
// hostile peers send.
#include "FileLink.h"
#include "TlenFile.h"
#include "TransferHost.h"

#include "FileSizeLimit.h"
#include "FreePort.h"
#include "TlenFilePeer.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for every wait on a peer thread or on the transfer's state, kept
// long so that slow machines do not fail the tests, while a passing run returns as soon as its
// condition holds.
constexpr int kWaitMs = 30000;
// How long a connection that must not come is given to come.
constexpr int kUnwantedConnectionMs = 500;
// The offer the receivers below accepted, unless a test says otherwise: room for every list they are sent.
constexpr uint32_t kRoomyOfferFiles = 10;
// One GiB, which is 1073741824 bytes. It is far above any list sent here except those in the offer
// test, which sets its own offer.
constexpr uint64_t kRoomyOfferBytes = 1 << 30;

// Encodes a value as the four-byte word the peer script uses on the link, so tests can build
// expected bytes without repeating the encoding.
QByteArray W(uint32_t value)
{
    return TlenFilePeer::Word(value);
}

// Builds a raw link packet as code word, length word, then payload. For example, Packet(50, W(1) +
// Entry) is 4 + 4 + 4 + 260 = 272 bytes, which is the list size the first transfer test reads.
QByteArray Packet(uint32_t code, const QByteArray& payload = {})
{
    return W(code) + W(static_cast<uint32_t>(payload.size())) + payload;
}

// Deterministic filler: byte i is seed + 7 * i, wrapping through char. With seed 3, bytes 0, 1 and
// 2 are 3, 10 and 17. The pattern repeats only every 256 bytes, so a chunk that is shifted, lost
// or doubled shows up in a comparison.
QByteArray Data(int size, char seed)
{
    QByteArray data(size, '\0');
    for (int index = 0; index < size; ++index)
        data[index] = static_cast<char>(seed + index * 7);
    return data;
}

// Fixture owning a temporary home folder with an "in" subfolder as the receive target, a host that
// records progress reports and log lines, and the texts the transfer asked to send.
class TlenFileTest : public testing::Test
{
protected:
    // The folder ends in a slash because Received and the tests join file names straight onto it.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folder = home.path() + QStringLiteral("/in/");
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Builds a transfer with session id, peer, direction, target folder, host row 100 and a
    // loopback own address on a free port. Pauses default to zero and bounds to their defaults
    // unless a test passes its own.
    std::unique_ptr<CTlenFile> Transfer(bool sending, const QString& id = QStringLiteral("1234"),
                                        CTlenFile::Pauses pauses = {0, 0, 0, 0, 0}, CTlenFile::Bounds bounds = {})
    {
        CTlenFile::Environment environment;
        environment.bounds = bounds;
        // The worker threads call this too, so the list is guarded by the same mutex that Sent
        // takes.
        environment.sendText = [this](const QString& text) {
            std::lock_guard guard(m_sentLock);
            m_sent << text;
        };
        environment.userName = "ala@tlen.pl";
        environment.pauses = pauses;
        auto transfer = std::make_unique<CTlenFile>(std::move(environment));
        transfer->SetId(id);
        transfer->SetPeer(QStringLiteral("jan@tlen.pl"));
        transfer->SetSending(sending);
        transfer->SetTargetFolder(folder);
        // Only receivers get an accepted offer. The roomy default lets every test that is not
        // about offers pass the offer check.
        if (!sending)
            transfer->SetAcceptedOffer(kRoomyOfferFiles, kRoomyOfferBytes);
        transfer->SetTransfer(kTransferRow, TransferHost::ProgressProc(), zaqTransferQueued);
        // A fresh free port per transfer keeps each listener in a loop from meeting the previous
        // one.
        transfer->SetOwnAddress(QStringLiteral("127.0.0.1"), FreePort());
        return transfer;
    }
    // A file of the sender, written into the temporary folder.
    void AddFile(CTlenFile& transfer, const QString& name, const QByteArray& data, intptr_t row)
    {
        // The sender's files live in home, outside the target folder. The tests that count home's
        // files rely on this.
        const QString path = home.path() + u'/' + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        // The size given here is the announced size taken when the file is added. The grown-file
        // test shows later growth is not sent.
        transfer.AddFile({name, row, path, static_cast<uint64_t>(data.size())});
    }
    // Returns a copy under the lock so that callers can inspect it while workers keep appending.
    QStringList Sent()
    {
        std::lock_guard guard(m_sentLock);
        return m_sent;
    }
    // A file that is absent reads as "(missing)", not as empty, so an expected empty file cannot
    // pass when nothing was written.
    QByteArray Received(const QString& name) const
    {
        QFile file(folder + name);
        // Opens by name under the target folder only, so this checks exactly where the receiver
        // was meant to write.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // Runs a worker loop on one end of a socket pair against the peer's script on the other.
    bool OnPair(const std::function<bool(int)>& worker, const TlenFilePeer::Script& script)
    {
        // A connected Unix stream pair replaces a TCP link. The worker runs on ends[0] in this
        // thread and the script on ends[1] in another.
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // Captures by reference, which is sound only because the thread is joined before ends and
        // script go out of scope.
        std::thread peer([&] {
            TlenFilePeer::Link link(ends[1]);
            script(link);
            // Closing the peer's end once the script returns gives the worker an end of stream
            // instead of a read that waits forever.
            close(ends[1]);
        });
        // The worker loop runs to completion here. Its boolean result is the test's verdict of
        // success or failure.
        const bool done = worker(ends[0]);
        // Join after the worker so that any EXPECT in the script has run before the test reads the
        // values the script filled.
        peer.join();
        return done;
    }

    // Host handle of the transfer's own row. File rows use the handles given to AddFile, such as
    // 7, 8 and 9.
    static constexpr intptr_t kTransferRow = 100;

    // Declared before home, so it is destroyed after the temporary folder is removed.
    TransferHost host;
    QTemporaryDir home;
    QString folder;

private:
    std::mutex m_sentLock;
    QStringList m_sent;
};

} // namespace

// Pins the exact handshake bytes for session 1234 and the given user, so any change to its layout
// or to how its trailing bytes are derived fails here.
TEST(FileLink, HandshakeOfSession1234IsByteForByte)
{
    EXPECT_EQ(FileLink::HandshakePacket(1234, "jan@example.pl").toHex(),
              QByteArray("010000001c00000001000000d204000019bc90707bc66f99d82d3dc71916fbc3a7ce5fe2"));
}

TEST(FileLink, ListEntriesCarryTheSizeTheirNameLeavesRoomFor)
{
    // Five GiB, which is 5368709120 bytes. This needs more than 32 bits, so the cases show where
    // the entry keeps the high half of the size.
    constexpr uint64_t kFiveGiB = 5ull << 30;
    const struct
    {
        int nameBytes;
        uint64_t size;
        int readNameBytes;
        uint64_t readSize;
    } cases[] = {
        {5, 5, 5, 5},
        {243, kFiveGiB, 243, kFiveGiB},
        {244, kFiveGiB, 244, kFiveGiB & 0xFFFFFFFF},
        {300, 7, 255, 7},
    };
    // Each entry must be exactly 260 bytes. Names up to 243 bytes keep the full 64-bit size, a
    // 244-byte name leaves only the low 32 bits, and a 300-byte name is read back as 255 bytes.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.nameBytes);
        const QByteArray bytes = FileLink::ListEntry(QByteArray(entry.nameBytes, 'n'), entry.size);
        ASSERT_EQ(bytes.size(), 260);
        const FileLink::Entry read = FileLink::ReadListEntry(bytes.constData());
        EXPECT_EQ(read.name, QByteArray(entry.readNameBytes, 'n'));
        EXPECT_EQ(read.size, entry.readSize);
    }
    // The production encoder and the peer script's encoder must agree byte for byte, or the
    // scripted peer would be testing itself.
    EXPECT_EQ(FileLink::ListEntry("a.txt", 5), TlenFilePeer::Entry("a.txt", 5));
}

TEST(FileLink, PayloadLengthsAreCheckedByCode)
{
    const struct
    {
        uint32_t code;
        uint32_t length;
        bool fits;
    } cases[] = {
        {1, 28, true},
        {1, 27, false},
        {2, 4, true},
        {2, 0, false},
        {50, 4, true},
        {50, 264, true},
        {50, 263, false},
        {50, 3, false},
        {50, 4 + 10000 * 260, true},
        {50, 4 + 10001 * 260, false},
        {51, 0, true},
        {51, 1, false},
        {52, 12, true},
        {52, 11, false},
        {53, 8, true},
        {53, 7, false},
        {53, 8 + 0x80000, true},
        {53, 9 + 0x80000, false},
        {55, 4, true},
        {55, 8, false},
        {56, 4, true},
        {57, 0, true},
        {57, 4, false},
        {99, 100000, true},
        {256, 3, true},
        {257, 0, false},
    };
    // Per the table: code 1 needs exactly 28 in the cases shown, code 50 needs 4 plus a multiple
    // of 260 with at most 10000 entries, code 53 takes 8 to 8 + 0x80000, and codes 99 and 256 pass
    // while 257 does not.
    for (const auto& entry : cases)
        EXPECT_EQ(FileLink::PayloadLengthFits(entry.code, entry.length), entry.fits)
            << entry.code << " " << entry.length;
}

TEST(FileLink, PeersNamesBecomeOnePlainName)
{
    const struct
    {
        const char16_t* name;
        const char16_t* plain;
    } cases[] = {
        {u"a.txt", u"a.txt"},
        {u"../../x", u"x"},
        {u"/etc/passwd", u"passwd"},
        {u"C:\\dir\\y.doc", u"y.doc"},
        {u"dir/..", u"_"},
        {u".", u"_"},
        {u"", u"_"},
        {u"a/", u"_"},
        {u"zażółć\u0001\u007f.txt", u"zażółć__.txt"},
        {u"..\\..\\z", u"z"},
    };
    // Each case must reduce to one path component. Slashes of either kind drop what comes before
    // them, "..", "." and empty names become "_", and control characters become "_" while Polish
    // letters stay.
    for (const auto& entry : cases)
        EXPECT_EQ(FileLink::PlainFileName(QString::fromUtf16(entry.name)), QString::fromUtf16(entry.plain))
            << QString::fromUtf16(entry.name).toStdString();
}

TEST_F(TlenFileTest, TheListOfAFiveByteFileIs272BytesAndTheFileFollows)
{
    // The sender works on its end of the pair directly, with no listener and no handshake, so the
    // first bytes on the link are the list.
    auto transfer = Transfer(true);
    AddFile(*transfer, QStringLiteral("a.txt"), "hello", 7);
    QByteArray list;
    std::vector<TlenFilePeer::File> received;
    const bool done = OnPair([&](int socket) { return transfer->SendFiles(socket); },
                             [&](TlenFilePeer::Link& link) {
                                 // Reads 272 raw bytes instead of a parsed packet, so the
                                 // comparison below checks the list's exact encoding.
                                 ASSERT_TRUE(link.ReadBytes(list, 272)) << link.Problem().toStdString();
                                 TlenFilePeer::Packet packet;
                                 link.SendPacket(51);
                                 // The request's three zero words are the ones logged as "File
                                 // request (I: 0, N: 0x0000, N: 0)".
                                 link.SendPacket(52, W(0) + W(0) + W(0));
                                 // Collects data packets until another code arrives. After the
                                 // single file that code must be 55 with a zero word.
                                 while (link.Read(packet) && packet.code == 53)
                                     received.push_back({{}, packet.payload, 0});
                                 EXPECT_EQ(packet.code, 55u);
                                 EXPECT_EQ(packet.payload, W(0));
                             });
    EXPECT_TRUE(done);
    EXPECT_EQ(list, Packet(50, W(1) + TlenFilePeer::Entry("a.txt", 5)));
    ASSERT_EQ(received.size(), 1u);
    // Each data payload carries 8 leading bytes before the file's bytes. Here they are all zero,
    // followed by "hello".
    EXPECT_EQ(received[0].data, QByteArray(8, '\0') + "hello");
    // The row's report states in the order the host recorded them.
    EXPECT_EQ(host.States(kTransferRow), (std::vector<int32_t>{2, 1, 32}));
    EXPECT_EQ(host.Last(7).state, zaqTransferFinished);
    EXPECT_EQ(host.Last(7).bytes, 5u);
    EXPECT_TRUE(host.Logged(QStringLiteral("File request (I: 0, N: 0x0000, N: 0)")));
}

TEST_F(TlenFileTest, AFileThatGrewSinceTheOfferIsSentAsLongAsItWasAnnounced)
{
    auto transfer = Transfer(true);
    // The 5-byte file is announced first, and only then grows by 9 bytes on disk.
    AddFile(*transfer, QStringLiteral("log.txt"), "hello", 7);
    QFile grown(home.path() + QStringLiteral("/log.txt"));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write(" and more");
    grown.close();
    std::vector<TlenFilePeer::File> received;
    EXPECT_TRUE(OnPair([&](int socket) { return transfer->SendFiles(socket); },
                       [&](TlenFilePeer::Link& link) { EXPECT_TRUE(link.ReceiveAll(received)); }));
    ASSERT_EQ(received.size(), 1u);
    // Only the 5 announced bytes arrive, though the file on disk now holds 14.
    EXPECT_EQ(received[0].data, "hello");
}

// Over fast loopback the chunks grow to 16384 after the first 32768; a peer that stops reading for a while makes
// the chunk that waited for it slow, so the next one is 2048.
TEST_F(TlenFileTest, ChunksFollowTheRate)
{
    auto transfer = Transfer(true);
    // 8 MiB is enough chunks both to pass the first 32768 bytes and to keep going well after the
    // pause.
    const QByteArray data = Data(8 << 20, 3);
    AddFile(*transfer, QStringLiteral("big.bin"), data, 7);
    std::vector<int> sizes;
    QByteArray got;
    EXPECT_TRUE(OnPair([&](int socket) { return transfer->SendFiles(socket); },
                       [&](TlenFilePeer::Link& link) {
                           TlenFilePeer::Packet packet;
                           link.Read(packet);
                           link.SendPacket(51);
                           link.SendPacket(52, W(0) + W(0) + W(0));
                           while (link.Read(packet) && packet.code == 53) {
                               // A data payload's length minus its 8 leading bytes is the chunk
                               // size the sender chose.
                               sizes.push_back(static_cast<int>(packet.payload.size()) - 8);
                               got += packet.payload.mid(8);
                               // Holding after the 20th chunk stalls the sender's write of a later
                               // chunk, and that slow chunk should bring the next one down to
                               // 2048.
                               if (sizes.size() == 20)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(400));
                           }
                       }));
    EXPECT_EQ(got, data);
    ASSERT_FALSE(sizes.empty());
    // The first chunk is 32768 bytes. Later ones grow to 16384 and drop to 2048 after the stall,
    // as the comment above the test states.
    EXPECT_EQ(sizes.front(), 32768);
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), 16384), sizes.end());
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), 2048), sizes.end());
}

// Whatever names the list holds, every file lands inside the target folder under one plain name.
TEST_F(TlenFileTest, HostileNamesStayInsideTheFolder)
{
    // Receiver only: the peer script sends the hostile list and data over the pair.
    auto transfer = Transfer(false);
    const std::vector<TlenFilePeer::File> files = {
        {"../../outside1", "1", 0},        {"/tmp/outside2", "2", 0}, {"..", "3", 0},
        {"C:\\Windows\\outside4", "4", 0}, {"ctl\x01name", "5", 0},
    };
    EXPECT_TRUE(OnPair([&](int socket) { return transfer->ReceiveFiles(socket); },
                       [&](TlenFilePeer::Link& link) { EXPECT_TRUE(link.SendAll(files)); }));
    // Sorted by name, "_" comes from "..", "ctl_name" from the control byte, and the rest from the
    // last component of each path.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"_", "ctl_name", "outside1", "outside2", "outside4"}));
    EXPECT_EQ(Received(QStringLiteral("outside1")), "1");
    EXPECT_EQ(Received(QStringLiteral("_")), "3");
    // The receiver's target is the "in" subfolder, so home holds no files unless a name escaped
    // into it. The subfolder itself is not a file.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFinished);
    EXPECT_TRUE(host.Logged(QStringLiteral("File transfer completed")));
}

TEST_F(TlenFileTest, AFileIsNeverWrittenThroughALink)
{
    // The file a link inside the target folder points at. It sits in home, beyond the folder.
    const QString outside = home.path() + QStringLiteral("/outside");
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    // Plants "x" in the target folder as a symbolic link, so a receiver that opened by name
    // without checking would write through it.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("x")));
    auto transfer = Transfer(false);
    // The transfer must fail rather than skip or replace the link. The target keeping "keep" shows
    // nothing was written through it.
    EXPECT_FALSE(OnPair([&](int socket) { return transfer->ReceiveFiles(socket); },
                        [&](TlenFilePeer::Link& link) {
                            link.SendAll({{"x", "overwritten", 0}});
                        }));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "keep");
    EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFailed);
}

TEST_F(TlenFileTest, AFullDiskFailsTheTransfer)
{
    auto transfer = Transfer(false);
    // The limit stays in scope for the whole test, so the receive below runs under it. The 1 MiB
    // file sent is larger than 100000 bytes.
    const FileSizeLimit limit(100000);
    EXPECT_FALSE(OnPair([&](int socket) { return transfer->ReceiveFiles(socket); },
                        [&](TlenFilePeer::Link& link) {
                            link.SendAll({{"big", Data(1 << 20, 1), 0}});
                        }));
    EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFailed);
    // The failure is shown to the user with the same text as a cut connection. The log tells the
    // two apart: an abort is logged, completion is not.
    EXPECT_EQ(host.Last(kTransferRow).text, QStringLiteral("Anulowano / połączenie przerwane"));
    EXPECT_FALSE(host.Logged(QStringLiteral("File transfer completed")));
    EXPECT_TRUE(host.Logged(QStringLiteral("File transfer aborded")));
}

// What a hostile peer sends after the handshake: each is a transmission error, ends the transfer as failed and
// writes nothing outside the folder.
TEST_F(TlenFileTest, BadPacketsAreTransmissionErrors)
{
    // A valid one-file list, used as a prefix when a bad packet must come after the list.
    const QByteArray list = Packet(50, TlenFilePeer::List({{"a", "abc", 0}}));
    const struct
    {
        const char* what;
        bool sending;
        QByteArray bytes;
    } cases[] = {
        {"code 257 to the receiver", false, Packet(257)},
        {"data before the list", false, Packet(53, QByteArray(8, '\0') + "x")},
        {"end of file before the list", false, Packet(55, W(0))},
        {"a count of a billion in 4 bytes", false, Packet(50, W(1000000000))},
        {"a count that is not the entries'", false, Packet(50, W(2) + TlenFilePeer::Entry("a", 1))},
        {"data over 512 KiB", false, list + W(53) + W(9 + 0x80000)},
        {"a second list", false, list + list},
        {"code 257 to the sender", true, Packet(51) + Packet(257)},
        {"a request of 11 bytes", true, Packet(52, QByteArray(11, '\0'))},
        {"a request beyond the list", true, Packet(52, W(5) + W(0) + W(0))},
        {"a skip beyond the list", true, Packet(56, W(2))},
    };
    // Each case starts clean with a fresh transfer and a cleared host. The files a and b are added
    // even for receivers, so home's listing below must stay exactly those two.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        auto transfer = Transfer(entry.sending);
        AddFile(*transfer, QStringLiteral("a"), "abc", 7);
        AddFile(*transfer, QStringLiteral("b"), "def", 8);
        EXPECT_FALSE(OnPair(
            [&](int socket) { return entry.sending ? transfer->SendFiles(socket) : transfer->ReceiveFiles(socket); },
            [&](TlenFilePeer::Link& link) {
                // Sends the bad bytes at once, then drains until the worker closes, so the worker
                // never blocks writing to a peer that has stopped reading.
                link.Send(entry.bytes);
                TlenFilePeer::Packet ignored;
                while (link.Read(ignored)) {
                }
            }));
        EXPECT_TRUE(host.Logged(QStringLiteral("Transmission error"))) << host.LogTexts().join(u'\n').toStdString();
        EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFailed);
        // Neither direction may create or remove anything in home. Only the two sender files may
        // be there.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), (QStringList{"a", "b"}));
    }
}

TEST_F(TlenFileTest, TheSenderListensAndTheReceiverTakesEveryFile)
{
    auto transfer = Transfer(true);
    const QByteArray big = Data(300000, 5);
    AddFile(*transfer, QStringLiteral("one.txt"), "first", 7);
    AddFile(*transfer, QStringLiteral("two.bin"), big, 8);
    AddFile(*transfer, QStringLiteral("empty"), "", 9);
    // Listening sends the peer a text with e="6" and the own address and port, and shows that
    // address on the transfer's row.
    transfer->StartListen();
    const QString own = QStringLiteral("127.0.0.1:%1").arg(transfer->OwnPort());
    ASSERT_EQ(Sent().size(), 1);
    EXPECT_EQ(
        Sent()[0],
        QStringLiteral("<f i=\"1234\" t=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%1\"/>").arg(transfer->OwnPort()));
    EXPECT_EQ(host.Last(kTransferRow).text, own);
    TlenFilePeer peer;
    std::vector<TlenFilePeer::File> files;
    // The scripted peer plays the receiver: it connects, hands over session 1234, takes every file
    // and waits for the transfer to close the link.
    peer.Connect(static_cast<uint16_t>(transfer->OwnPort()), [&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.Handshake(1234, "jan@tlen.pl"));
        EXPECT_TRUE(link.ReceiveAll(files));
        link.WaitForClose();
    });
    ASSERT_TRUE(peer.Wait(kWaitMs));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "one.txt");
    EXPECT_EQ(files[0].data, "first");
    // 300000 bytes spans several chunks, so order and completeness across chunks are checked, not
    // just one packet.
    EXPECT_EQ(files[1].data, big);
    EXPECT_EQ(files[1].size, 300000u);
    // An empty file still gets its own entry and its end, and arrives as empty data.
    EXPECT_EQ(files[2].data, "");
    // The worker reports asynchronously, so the test waits for the finished state instead of
    // reading it straight after the peer is done.
    ASSERT_TRUE(WaitFor([&] { return host.Last(kTransferRow).state == zaqTransferFinished; }, kWaitMs));
    EXPECT_EQ(host.States(kTransferRow), (std::vector<int32_t>{8, 2, 1, 32}));
    // Every file row, the empty one included, must end finished.
    for (const intptr_t row : {7, 8, 9})
        EXPECT_EQ(host.Last(row).state, zaqTransferFinished) << row;
    EXPECT_EQ(host.Last(8).bytes, 300000u);
    EXPECT_TRUE(host.Logged(QStringLiteral("Icoming connection")));
}

TEST_F(TlenFileTest, TheReceiverConnectsAndWritesTheFiles)
{
    auto transfer = Transfer(false);
    TlenFilePeer peer;
    uint32_t session = 0;
    // Listen returns the port the peer bound. The script records the session id the connecting
    // transfer presents, checked below as 1234.
    const uint16_t port = peer.Listen([&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake(&session));
        EXPECT_TRUE(link.SendAll({{"a.txt", "alpha", 0}, {"b.txt", Data(70000, 9), 0}}, 4000));
    });
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), port);
    // The worker starts at once, so only the first report is certain when this returns.
    transfer->StartConnect();
    // The worker, which starts at once here, may already have reported more.
    const std::vector<TransferHost::Report> reports = host.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().state, zaqTransferConnecting);
    EXPECT_EQ(reports.front().text, QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(peer.Wait(kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return !transfer->Running(); }, kWaitMs));
    EXPECT_EQ(session, 1234u);
    EXPECT_EQ(Received(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(Received(QStringLiteral("b.txt")), Data(70000, 9));
    EXPECT_EQ(host.States(kTransferRow), (std::vector<int32_t>{4, 1, 32}));
    const std::vector<TransferHost::Row> rows = host.Rows();
    // One host row per file in the peer's list, each tied to the transfer's row. The second row is
    // the 70000-byte file.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("a.txt"));
    EXPECT_EQ(rows[0].transfer, kTransferRow);
    EXPECT_EQ(rows[1].size, 70000u);
    // Handle 2 is reported with 70000 bytes, which matches the second row's size above.
    EXPECT_EQ(host.Last(2).state, zaqTransferFinished);
    EXPECT_EQ(host.Last(2).bytes, 70000u);
}

// A file takes no more than its list announced: the peer that sends more loses the connection, and what it sent
// within the announced sizes stays.
TEST_F(TlenFileTest, APeerSendingMoreThanAnnouncedIsCutOffAtTheAnnouncedSize)
{
    // 1024 bytes are announced, while 200 packets of 1000 bytes (200000 in all) are sent, far past
    // the announced size.
    constexpr int kAnnounced = 1024;
    constexpr int kPacket = 1000;
    constexpr int kPackets = 200;
    const QByteArray flood = Data(kPacket * kPackets, 3);
    auto transfer = Transfer(false);
    TlenFilePeer peer;
    const uint16_t port = peer.Listen([&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake());
        TlenFilePeer::Packet packet;
        ASSERT_TRUE(
            link.SendPacket(50, W(2) + TlenFilePeer::Entry("ok.txt", 5) + TlenFilePeer::Entry("big", kAnnounced)));
        ASSERT_TRUE(link.Read(packet) && packet.code == 51);
        ASSERT_TRUE(link.Read(packet) && packet.code == 52);
        // The first file is sent whole and closed with 55, so it must survive the later failure.
        ASSERT_TRUE(link.SendPacket(53, QByteArray(8, '\0') + "alpha") && link.SendPacket(55, W(0)));
        ASSERT_TRUE(link.Read(packet) && packet.code == 52);
        // Stops at the first failed send. Once the receiver drops the connection, the remaining
        // packets cannot go out.
        for (int at = 0; at < flood.size(); at += kPacket)
            if (!link.SendPacket(53, QByteArray(8, '\0') + flood.mid(at, kPacket)))
                break;
        link.SendPacket(55, W(1));
        // The peer must see the connection close. A receiver that kept reading past 1024 bytes
        // would leave it open.
        EXPECT_TRUE(link.WaitForClose()) << "the link stays open";
    });
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), port);
    transfer->StartConnect();
    ASSERT_TRUE(peer.Wait(kWaitMs)) << peer.Problem().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !transfer->Running(); }, kWaitMs));
    EXPECT_EQ(Received(QStringLiteral("ok.txt")), "alpha");
    // The file keeps exactly the announced 1024 bytes, taken from the start of the flood.
    EXPECT_EQ(Received(QStringLiteral("big")), flood.left(kAnnounced));
    EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFailed);
    EXPECT_EQ(host.Last(2).state, zaqTransferFailed);
    EXPECT_EQ(host.Last(2).bytes, uint64_t(kAnnounced));
    EXPECT_TRUE(
        host.Logged(QStringLiteral("The peer sent more than the 1024 bytes announced for \"big\", connection dropped")))
        << host.LogTexts().join(u'\n').toStdString();
}

// The user accepted an offer of so many files and bytes: a list that announces more is refused before anything is
// acknowledged, listed or written, whatever the peer does next; one within the offer is taken.
TEST_F(TlenFileTest, AListIsTakenOnlyWithinTheAcceptedOffer)
{
    // One MiB, used to announce sizes far bigger than the data actually sent.
    constexpr uint64_t kMiB = 1 << 20;
    // 2^32 - 1, the largest offer value in these cases. The last two cases show a byte offer of
    // this value takes a 5 GiB file.
    constexpr uint64_t kSaturated = 4294967295;
    // Two files of 2^63 and 2^63 + 5 bytes would wrap a 64-bit sum to 5. The expected refusal
    // shows 18446744073709551615 instead, so the sum stays at the 64-bit maximum.
    constexpr uint64_t kHalfOf64Bits = 1ull << 63;
    const struct
    {
        const char* what;
        uint32_t offeredFiles;
        uint64_t offeredBytes;
        std::vector<TlenFilePeer::File> files;
        const char* refusal; // empty when the list is taken
    } cases[] = {
        {"a file more than offered",
         1,
         10,
         {{"a", "12345", 0}, {"b", "67890", 0}},
         "The peer's list of 2 files and 10 bytes exceeds the accepted offer of 1 files and 10 bytes, transfer "
         "refused"},
        {"a byte more than offered",
         1,
         10,
         {{"small.txt", "12345678901", 0}},
         "The peer's list of 1 files and 11 bytes exceeds the accepted offer of 1 files and 10 bytes, transfer "
         "refused"},
        {"the small file's offer and a list of 50 and 30 MiB",
         1,
         10,
         {{"small.txt", "tiny", 50 * kMiB}, {"second.bin", "x", 30 * kMiB}},
         "The peer's list of 2 files and 83886080 bytes exceeds the accepted offer of 1 files and 10 bytes, transfer "
         "refused"},
        {"sizes whose sum wraps at 64 bits",
         2,
         10,
         {{"a", "1", kHalfOf64Bits}, {"b", "2", kHalfOf64Bits + 5}},
         "The peer's list of 2 files and 18446744073709551615 bytes exceeds the accepted offer of 2 files and 10 "
         "bytes, transfer refused"},
        {"a file more than an offer that stopped at 4294967295",
         1,
         kSaturated,
         {{"a", "1", kSaturated}, {"b", "2", 1}},
         "The peer's list of 2 files and 4294967296 bytes exceeds the accepted offer of 1 files and 4294967295 bytes, "
         "transfer refused"},
        {"a file when none was offered",
         0,
         0,
         {{"a", "", 0}},
         "The peer's list of 1 files and 0 bytes exceeds the accepted offer of 0 files and 0 bytes, transfer refused"},
        {"the files and bytes offered", 2, 10, {{"a", "12345", 0}, {"b", "67890", 0}}, ""},
        {"fewer files and bytes than offered", 3, 100, {{"a", "abc", 0}}, ""},
        {"all an offer that stopped at 4294967295", 1, kSaturated, {{"big", "x", kSaturated}}, ""},
        {"5 GiB on an offer that stopped at 4294967295", 1, kSaturated, {{"big", "x", 5ull << 30}}, ""},
    };
    // Each case empties the target folder and clears the host first, so files and rows from an
    // earlier case cannot pass for this one.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + name);
        auto transfer = Transfer(false);
        // Overrides the roomy offer set by Transfer.
        transfer->SetAcceptedOffer(entry.offeredFiles, entry.offeredBytes);
        const size_t rowsBefore = host.Rows().size();
        // An empty refusal text marks a list that must be taken.
        const bool refused = *entry.refusal != '\0';
        bool served = false;
        const bool done = OnPair([&](int socket) { return transfer->ReceiveFiles(socket); },
                                 [&](TlenFilePeer::Link& link) {
                                     // The peer's SendAll fails when a refused list is answered by
                                     // a closed link, so served tells whether the receiver went
                                     // past the list.
                                     served = link.SendAll(entry.files);
                                     link.WaitForClose();
                                 });
        // Only refusal lines mention the accepted offer, so an accepted list must leave this
        // empty.
        const QStringList refusals = host.LogTexts().filter(QStringLiteral("accepted offer"));
        if (refused) {
            EXPECT_FALSE(done);
            EXPECT_FALSE(served);
            EXPECT_EQ(refusals.join(u'\n').toStdString(), entry.refusal);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files).join(u' ').toStdString(), "");
            // Refusal comes before any file row is created, so the row count stays where it was.
            EXPECT_EQ(host.Rows().size(), rowsBefore) << "rows for a refused list";
            EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFailed);
            EXPECT_EQ(host.Last(kTransferRow).text.toStdString(), "Anulowano / połączenie przerwane");
            continue;
        }
        EXPECT_TRUE(done);
        EXPECT_TRUE(served);
        EXPECT_EQ(refusals.join(u'\n').toStdString(), "");
        for (const TlenFilePeer::File& file : entry.files)
            EXPECT_EQ(Received(QString::fromLatin1(file.name)), file.data) << file.name.constData();
        EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFinished);
    }
}

// The receiver cannot reach the sender: it asks for the reverse connection (event 7) and takes it.
TEST_F(TlenFileTest, TheReceiverAsksForTheReverseConnection)
{
    auto transfer = Transfer(false);
    // A free port with nobody listening makes the receiver's connect fail, which leads to the
    // reverse request.
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), FreePort());
    transfer->StartConnect();
    // The reverse request is sent by the worker after its failed connect, so the test waits for it
    // rather than reading it at once.
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }, kWaitMs));
    EXPECT_EQ(
        Sent()[0],
        QStringLiteral("<f i=\"1234\" t=\"jan@tlen.pl\" e=\"7\" a=\"127.0.0.1\" p=\"%1\"/>").arg(transfer->OwnPort()));
    EXPECT_TRUE(host.Logged(QStringLiteral("Connection error")));
    EXPECT_TRUE(host.Logged(QStringLiteral("Reversing connection")));
    EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferWaiting);
    TlenFilePeer peer;
    // The peer now plays the sender connecting back to the receiver's own port, and the receiver
    // takes the file over that link.
    peer.Connect(static_cast<uint16_t>(transfer->OwnPort()), [&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.Handshake(1234, "jan@tlen.pl"));
        EXPECT_TRUE(link.SendAll({{"r.txt", "reversed", 0}}));
    });
    ASSERT_TRUE(peer.Wait(kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return !transfer->Running(); }, kWaitMs));
    EXPECT_EQ(Received(QStringLiteral("r.txt")), "reversed");
    // The row's report states in order, from connecting through waiting to the end.
    EXPECT_EQ(host.States(kTransferRow), (std::vector<int32_t>{4, 8, 1, 32}));
}

// The sender cannot connect back either: event 8, and the transfer fails.
TEST_F(TlenFileTest, TheSenderThatCannotConnectBackGivesUp)
{
    auto transfer = Transfer(true);
    AddFile(*transfer, QStringLiteral("a"), "abc", 7);
    // Unreachable again, so the sender's connect back fails too.
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), FreePort());
    transfer->StartConnect();
    ASSERT_TRUE(WaitFor([&] { return !transfer->Running(); }, kWaitMs));
    // The only text sent is e="8" with no address or port. Nothing else may go out.
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("<f i=\"1234\" t=\"jan@tlen.pl\" e=\"8\"/>")});
    EXPECT_TRUE(host.Logged(QStringLiteral("Sending error, abort")));
    EXPECT_EQ(host.Last(kTransferRow).text, QStringLiteral("Nie można było nawiązać połączenia"));
}

// Whoever connects first with another session id gets nothing.
TEST_F(TlenFileTest, AWrongSessionIdGetsNoFiles)
{
    auto transfer = Transfer(true);
    AddFile(*transfer, QStringLiteral("secret"), "data", 7);
    transfer->StartListen();
    TlenFilePeer peer;
    bool shaken = true;
    // The stranger offers session 4321, while the transfer expects 1234.
    peer.Connect(static_cast<uint16_t>(transfer->OwnPort()),
                 [&](TlenFilePeer::Link& link) { shaken = link.Handshake(4321, "eve@tlen.pl"); });
    ASSERT_TRUE(peer.Wait(kWaitMs));
    EXPECT_FALSE(shaken);
    ASSERT_TRUE(WaitFor([&] { return host.Logged(QStringLiteral("SID missmatch")); }, kWaitMs));
    // The row's state stays the first one reported after listening. The mismatch adds no state to
    // it.
    EXPECT_EQ(host.States(kTransferRow), (std::vector<int32_t>{8}));
}

// The receiver asks for the reverse connection while the worker for a connection the sender accepted still waits to
// start: the new worker ends it, and that connection is closed rather than left open with nobody to answer it.
TEST_F(TlenFileTest, AConnectionNoWorkerTookIsClosedWhenTheSenderConnectsBack)
{
    CTlenFile::Pauses pauses{0, 0, 0, 0, 0};
    // Holds the worker for an accepted connection far longer than any wait here, so StartConnect
    // comes while the connection is still untaken.
    pauses.workerStartMs = 10 * kWaitMs;
    auto transfer = Transfer(true, QStringLiteral("1234"), pauses);
    AddFile(*transfer, QStringLiteral("a"), "abc", 7);
    transfer->StartListen();
    TlenFilePeer intruder;
    bool shaken = true;
    bool closed = false;
    intruder.Connect(static_cast<uint16_t>(transfer->OwnPort()), [&](TlenFilePeer::Link& link) {
        shaken = link.Handshake(4321, "eve@tlen.pl");
        closed = link.WaitForClose();
    });
    ASSERT_TRUE(intruder.connected) << intruder.Problem().toStdString();
    // The connection has been accepted and logged, while its worker is still paused.
    ASSERT_TRUE(WaitFor([&] { return host.Logged(QStringLiteral("Icoming connection")); }, kWaitMs));
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), FreePort());
    // Starting the connecting side must end the paused worker for the listener's connection, and
    // that in turn closes the intruder's socket.
    transfer->StartConnect();
    // Three times the usual wait, to cover the failed connect attempt as well as the close.
    ASSERT_TRUE(intruder.Wait(3 * kWaitMs));
    EXPECT_FALSE(shaken);
    EXPECT_TRUE(closed) << intruder.Problem().toStdString();
}

TEST_F(TlenFileTest, AbortEndsAWorkerWaitingForThePeer)
{
    auto transfer = Transfer(false);
    TlenFilePeer peer;
    const uint16_t port = peer.Listen([&](TlenFilePeer::Link& link) {
        link.AnswerHandshake();
        // Announces a 100000-byte file and then sends no data, so the receiver waits on the peer.
        link.SendPacket(50, TlenFilePeer::List({{"slow", Data(100000, 1), 0}}));
        link.WaitForClose();
    });
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), port);
    transfer->StartConnect();
    // One row means the list was taken and the worker is now waiting for data.
    ASSERT_TRUE(WaitFor([&] { return host.Rows().size() == 1; }, kWaitMs));
    // Abort must wake the blocked worker. The peer then sees its link close, and peer.Wait
    // returns.
    transfer->Abort(false);
    EXPECT_TRUE(peer.Wait(kWaitMs));
    EXPECT_EQ(host.Last(kTransferRow).text, QStringLiteral("Nie można ustawnowić połaczenia"));
    EXPECT_TRUE(host.Logged(QStringLiteral("File transfer error, or emergency shutdown ;)")));
}

// Strangers reach the listener before the peer, one with another session id and one that sends nothing: each is
// closed alone, and the peer, whose connection waited meanwhile, gets its link, on the sender's listener as on the
// receiver's for the reverse connection.
TEST_F(TlenFileTest, AStrangerOnTheListenerLeavesItToThePeer)
{
    // Only the second bound is short, at 300 ms. It is what closes the silent stranger in time,
    // while the other two are far beyond every wait here.
    constexpr CTlenFile::Bounds kBounds{10 * kWaitMs, 300, 10 * kWaitMs};
    const struct
    {
        const char* what;
        bool sending;
        bool silent; // else another session id
    } cases[] = {
        {"another session on the sender's listener", true, false},
        {"a silent connection on the sender's listener", true, true},
        {"another session on the reverse listener", false, false},
        {"a silent connection on the reverse listener", false, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        // Four cases share one body. Sending cases listen directly; receiving cases first fail to
        // connect and then listen for the reverse connection.
        auto transfer = Transfer(entry.sending, QStringLiteral("1234"), {0, 0, 0, 0, 0}, kBounds);
        if (entry.sending) {
            AddFile(*transfer, QStringLiteral("s.txt"), "sent", 7);
            transfer->StartListen();
        } else {
            transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), FreePort());
            transfer->StartConnect();
            ASSERT_TRUE(WaitFor([&] { return host.Logged(QStringLiteral("Reversing connection")); }, kWaitMs));
        }
        const auto port = static_cast<uint16_t>(transfer->OwnPort());
        TlenFilePeer stranger;
        bool shaken = true;
        bool closed = false;
        stranger.Connect(port, [&](TlenFilePeer::Link& link) {
            // A silent stranger sends no handshake at all. Shaken can then only turn false, never
            // true.
            shaken = !entry.silent && link.Handshake(4321, "eve@tlen.pl");
            closed = link.WaitForClose();
        });
        ASSERT_TRUE(stranger.connected) << stranger.Problem().toStdString();
        // The stranger's connection has been accepted before the real peer connects, so the peer's
        // connection waits behind it.
        ASSERT_TRUE(WaitFor([&] { return host.Logged(QStringLiteral("Icoming connection")); }, kWaitMs));
        TlenFilePeer peer;
        std::vector<TlenFilePeer::File> files;
        // The real peer connects to the same port and must still get a full transfer once the
        // stranger is closed.
        peer.Connect(port, [&](TlenFilePeer::Link& link) {
            ASSERT_TRUE(link.Handshake(1234, "jan@tlen.pl")) << link.Problem().toStdString();
            if (entry.sending)
                EXPECT_TRUE(link.ReceiveAll(files));
            else
                EXPECT_TRUE(link.SendAll({{"r.txt", "reversed", 0}}));
        });
        ASSERT_TRUE(stranger.Wait(kWaitMs));
        EXPECT_FALSE(shaken);
        EXPECT_TRUE(closed) << stranger.Problem().toStdString();
        ASSERT_TRUE(peer.connected) << peer.Problem().toStdString();
        ASSERT_TRUE(peer.Wait(kWaitMs)) << peer.Problem().toStdString();
        ASSERT_TRUE(WaitFor([&] { return !transfer->Running(); }, kWaitMs));
        EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFinished) << host.Last(kTransferRow).text.toStdString();
        if (entry.sending) {
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0].data, "sent");
        } else {
            EXPECT_EQ(Received(QStringLiteral("r.txt")), "reversed");
        }
    }
}

// A link whose handshake passed and on which the peer then moves nothing fails at the idle bound, on either side.
TEST_F(TlenFileTest, ALinkThatGoesQuietFailsAtTheIdleBound)
{
    // Only the third bound is short, at 300 ms. The test name calls it the idle bound, and it is
    // the only one that can end these quiet links within the wait.
    constexpr CTlenFile::Bounds kBounds{10 * kWaitMs, 10 * kWaitMs, 300};
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "sending" : "receiving");
        host.Clear();
        auto transfer = Transfer(sending, QStringLiteral("1234"), {0, 0, 0, 0, 0}, kBounds);
        TlenFilePeer peer;
        bool closed = false;
        if (sending) {
            AddFile(*transfer, QStringLiteral("a"), "abc", 7);
            transfer->StartListen();
            // As receiver, the peer reads the list and then sends nothing, so the sender waits
            // idle for the peer's answer.
            peer.Connect(static_cast<uint16_t>(transfer->OwnPort()), [&](TlenFilePeer::Link& link) {
                ASSERT_TRUE(link.Handshake(1234, "jan@tlen.pl"));
                TlenFilePeer::Packet list;
                ASSERT_TRUE(link.Read(list));
                closed = link.WaitForClose();
            });
        } else {
            // As sender, the peer answers the handshake and then sends nothing, not even the list.
            const uint16_t port = peer.Listen([&](TlenFilePeer::Link& link) {
                ASSERT_TRUE(link.AnswerHandshake());
                closed = link.WaitForClose();
            });
            transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), port);
            transfer->StartConnect();
        }
        ASSERT_TRUE(peer.Wait(kWaitMs)) << peer.Problem().toStdString();
        // On either side the transfer must close the quiet link itself, and the peer sees that
        // close.
        EXPECT_TRUE(closed);
        ASSERT_TRUE(WaitFor([&] { return !transfer->Running(); }, kWaitMs));
        EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFailed);
        EXPECT_EQ(host.Last(kTransferRow).text, QStringLiteral("Anulowano / połączenie przerwane"));
    }
}

// The peer asks for a new connection (event 6) while the worker takes the last file's end: the worker finishes the
// transfer as the request stops it, and the finished transfer is not started again.
TEST_F(TlenFileTest, ATransferItsWorkerFinishedDuringARequestIsNotStartedAgain)
{
    std::atomic<bool> lastFileDone{false};
    std::atomic<bool> workerStopped{false};
    auto transfer = Transfer(false);
    // Runs after each host report. File-row finished reports only: the transfer's own row and
    // every other state return at once.
    host.afterReport = [&](const TransferHost::Report& report) {
        if (report.handle == kTransferRow || report.state != zaqTransferFinished)
            return;
        // Tells the test thread that the last file is done, so it can send the second connect
        // request while the worker is held here.
        lastFileDone = true;
        // The worker holds here until the request's stop reached its socket, which the peer sees close.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        // Spins until the peer reports the close, or until kWaitMs passes, so a stop that never
        // arrives cannot hang the test.
        while (!workerStopped && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    };
    TlenFilePeer sender;
    const uint16_t port = sender.Listen([&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake());
        EXPECT_TRUE(link.SendAll({{"a.txt", "first", 0}}));
        // Set true only when the receiver closed the link, which is the request's stop reaching
        // the held worker.
        workerStopped = link.WaitForClose();
    });
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), port);
    transfer->StartConnect();
    ASSERT_TRUE(WaitFor([&] { return lastFileDone.load(); }, kWaitMs)) << sender.Problem().toStdString();

    TlenFilePeer again;
    // A second listener sending different data under the same name. It must never be reached.
    const uint16_t againPort = again.Listen([](TlenFilePeer::Link& link) {
        link.AnswerHandshake();
        link.SendAll({{"a.txt", "second", 0}});
    });
    transfer->SetPeerAddress(QStringLiteral("127.0.0.1"), againPort);
    // The request for a new connection arrives while the worker is held inside the finishing
    // report.
    transfer->StartConnect();
    ASSERT_TRUE(sender.Wait(kWaitMs)) << sender.Problem().toStdString();
    EXPECT_TRUE(workerStopped);
    EXPECT_EQ(host.Last(kTransferRow).state, zaqTransferFinished);
    // Waits kUnwantedConnectionMs for a connection that must not come. A transfer that restarted
    // would reach the second listener.
    EXPECT_FALSE(WaitFor([&] { return again.connected.load(); }, kUnwantedConnectionMs)) << "connected again";
    // The file still holds the first transfer's data. The second listener's "second" was never
    // written.
    EXPECT_EQ(Received(QStringLiteral("a.txt")), "first");
}
