// The negotiation of file transfers: "PFInitSendFile" with its file dialog, the offers that arrive and their
// question, the `f` elements that are dropped, the own address, and the stop of every transfer at unload.
#include "TlenTransfers.h"
#include "TransferHost.h"

#include "FileDialog.h"
#include "FreePort.h"
#include "ProgramExit.h"
#include "TlenFilePeer.h"
#include "WaitFor.h"
#include "XmlParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Upper bound for each wait on something that should happen; a passing test gets past it well
// before the end.
constexpr int kNegotiationWaitMs = 30000;
// How long a connection that must not come is given to come.
constexpr int kQuietMs = 500;

// Whether someone listens on the port of every address: a listener that reuses the address, as the transfers' do,
// could not have it. The connections a listener accepted do not count.
bool PortTaken(uint16_t port)
{
    // A listening socket makes this bind fail even with SO_REUSEADDR set on both sides, while
    // connections left over from an earlier listener do not. The probe is closed right away, so it
    // never holds the port itself.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool taken = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0;
    close(probe);
    return taken;
}

// Parses text holding one element, ready for OnFilePacket; text that yields no element gives a
// default CXmlElement.
CXmlElement Element(const QString& text)
{
    std::vector<CXmlElement> elements = CXmlParser().ParseText(text, true);
    return elements.empty() ? CXmlElement() : elements.front();
}

class TlenTransfersTest : public testing::Test
{
protected:
    // Every test starts with a valid temporary home for its files, the own id in the host strings,
    // and transfers built with default bounds.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("ala@tlen.pl");
        MakeTransfers({});
    }
    // The old CTlenTransfers is destroyed before the new one is made, so two never exist at once.
    // Sent text is only collected, under a mutex, so Sent can copy the list while another thread
    // appends to it.
    void MakeTransfers(CTlenFile::Bounds bounds)
    {
        transfers.reset();
        CTlenTransfers::Environment environment;
        environment.netId = 3;
        environment.sendText = [this](const QString& text) {
            std::lock_guard guard(m_sentLock);
            m_sent << text;
        };
        // The detected address is read from the member detected on each call, so a test can change
        // it between calls.
        environment.detectedAddress = [this] { return detected; };
        environment.pauses = {0, 0, 0, 0, 0};
        environment.bounds = bounds;
        transfers = std::make_unique<CTlenTransfers>(std::move(environment));
    }
    // The file dialog's chooser is cleared so no lambda holding a finished test's locals is left
    // behind. The transfers go before the host and the temporary folder they use.
    void TearDown() override
    {
        CFileDialog::SetChooser({});
        transfers.reset();
    }

    QStringList Sent()
    {
        std::lock_guard guard(m_sentLock);
        return m_sent;
    }
    // A read of this one element.
    void Receive(const QString& element)
    {
        transfers->OnFilePacket(Element(element));
        transfers->OnReadDispatched();
    }
    // Writes the file into the temporary home and returns its full path for offering.
    QString Write(const QString& name, const QByteArray& data)
    {
        QFile file(home.path() + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }
    // Transfers listen on this port of 127.0.0.1 and announce it.
    void UseOwnPort(uint16_t port)
    {
        host.ints[QStringLiteral("Tlen/P2P/Auto")] = 0;
        host.strings[QStringLiteral("Tlen/P2P/Host")] = QStringLiteral("127.0.0.1:%1").arg(port);
    }
    // Sets the file's size by resize alone, without writing its contents, so multi-GiB offers cost
    // no writing.
    QString Sparse(const QString& name, qint64 size)
    {
        QFile file(home.path() + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    }

    TransferHost host;
    QTemporaryDir home;
    QString detected;
    std::unique_ptr<CTlenTransfers> transfers;

private:
    std::mutex m_sentLock;
    QStringList m_sent;
};

} // namespace

TEST(TlenTransfers, OffersAreDescribedByCountAndSize)
{
    // A count of 1 names the file with its size; any other count, 0 included, gives the count
    // form. Sizes step by 1024 with two decimals: 1000 B is 1000 / 1024 = 0.98 kiB, 999 stays in
    // B, 3000000000 / 2^30 = 2.79 GiB, and 2147483647 rounds to 2.00 GiB. The name "%1 %2" must
    // come out as written, not filled in as placeholders.
    const struct
    {
        int32_t count;
        const char16_t* name;
        uint32_t size;
        const char16_t* text;
    } cases[] = {
        {1, u"a.txt", 1000, u"plik: 'a.txt' o rozmiarze: 0.98 kiB"},
        {1, u"b", 999, u"plik: 'b' o rozmiarze: 999.00 B"},
        {1, u"%1 %2", 0, u"plik: '%1 %2' o rozmiarze: 0.00 B"},
        {3, u"", 1048576, u"3 plików o rozmiarze 1.00 MiB"},
        {0, u"", 2147483647, u"0 plików o rozmiarze 2.00 GiB"},
        {2, u"", 2147483648, u"2 plików o rozmiarze 2.00 GiB"},
        {2, u"", 3000000000, u"2 plików o rozmiarze 2.79 GiB"},
        {1, u"big", 4294967295, u"plik: 'big' o rozmiarze: 4.00 GiB"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CTlenTransfers::DescribeOffer(entry.count, QString::fromUtf16(entry.name), entry.size).toStdString(),
                  QString::fromUtf16(entry.text).toStdString());
}

// A one-digit id would never be answered: the peer drops it as "no id".
TEST(TlenTransfers, TransferIdsHaveTwoToFiveDigits)
{
    // The first three cases fit 10 plus the value modulo 32758: 0 gives 10, 32757 gives 32767, and
    // 32758 wraps back to 10. That keeps every id between 10 and 32767, two to five digits.
    EXPECT_EQ(CTlenTransfers::TransferId(0), QStringLiteral("10"));
    EXPECT_EQ(CTlenTransfers::TransferId(32757), QStringLiteral("32767"));
    EXPECT_EQ(CTlenTransfers::TransferId(32758), QStringLiteral("10"));
    // Edge values, the largest 32-bit one among them, must still fall in that range.
    for (const uint32_t random : {9u, 99u, 65535u, 4294967295u}) {
        const QString id = CTlenTransfers::TransferId(random);
        EXPECT_GE(id.size(), 2) << random;
        EXPECT_LT(id.toInt(), 32768) << random;
    }
}

TEST(TlenTransfers, TheHostSettingGivesHostAndPort)
{
    // With no colon the port is 448, and a colon with nothing after it gives 0. With more colons,
    // the host ends at the first one and the port is the number that follows it.
    const struct
    {
        const char* value;
        const char* host;
        uint32_t port;
    } cases[] = {
        {"127.0.0.1:5000", "127.0.0.1", 5000},
        {"example.pl", "example.pl", 448},
        {"example.pl:", "example.pl", 0},
        {"a:1:2", "a", 1},
    };
    for (const auto& entry : cases) {
        const CTlenTransfers::OwnAddress own = CTlenTransfers::SplitHostSetting(QString::fromLatin1(entry.value));
        EXPECT_EQ(own.host, QString::fromLatin1(entry.host)) << entry.value;
        EXPECT_EQ(own.port, entry.port) << entry.value;
    }
}

TEST_F(TlenTransfersTest, TheOwnAddressIsTheDetectedOneUnlessTheUserSetsIt)
{
    EXPECT_EQ(transfers->ReadOwnAddress().host, QStringLiteral("0.0.0.0"));
    detected = QStringLiteral("83.1.2.3");
    EXPECT_EQ(transfers->ReadOwnAddress().host, QStringLiteral("83.1.2.3"));
    EXPECT_EQ(transfers->ReadOwnAddress().port, 448u);
    host.ints[QStringLiteral("Tlen/P2P/Auto")] = 0;
    EXPECT_EQ(transfers->ReadOwnAddress().host, QStringLiteral("localhost"));
    host.strings[QStringLiteral("Tlen/P2P/Host")] = QStringLiteral("10.1.1.1:1448");
    EXPECT_EQ(transfers->ReadOwnAddress().host, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(transfers->ReadOwnAddress().port, 1448u);
}

TEST_F(TlenTransfersTest, SendingFilesOffersThemThroughTheDialog)
{
    const QString first = Write(QStringLiteral("a.txt"), "12345");
    const QString second = Write(QStringLiteral("b.png"), QByteArray(1000, 'x'));
    DWORD flags = 0;
    QString filter;
    // The chooser records the dialog's flags and filter, then picks both files.
    CFileDialog::SetChooser([&](const CFileDialog& dialog) {
        flags = dialog.GetFlags();
        filter = dialog.GetFilter();
        return QStringList{first, second};
    });
    const zaqContactId contact{sizeof(zaqContactId), nullptr, u"jan@tlen.pl", u"TLEN", 3, 0, 0, nullptr};
    // 0 reports that the offer was made.
    EXPECT_EQ(transfers->InitSendFile(&contact), 0);
    EXPECT_EQ(flags, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING);
    EXPECT_EQ(filter, QStringLiteral("Wszystkie pliki (*.*)|*.*|Grafika|*.jpg;*.jpe*;*.gif;*.png;*.bmp;*.psd;*.psp*|"
                                     "Archiwa|*.zip;*.rar;*.7z;*.gz;*.tar;*.bz2||"));
    ASSERT_EQ(transfers->Transfers().size(), 1u);
    const CTlenFile& transfer = *transfers->Transfers()[0];
    const int id = transfer.GetId().toInt();
    EXPECT_TRUE(id >= 10 && id < 32768);
    // The offer carries the total, 5 + 1000 = 1005 bytes, and the count 2, with no file name since
    // there are two files.
    EXPECT_EQ(Sent(),
              QStringList{
                  QStringLiteral("<f i=\"%1\" t=\"jan@tlen.pl\" e=\"1\" s=\"1005\" c=\"2\"/>").arg(transfer.GetId())});
    // The first host calls: one window, one transfer, then one AddFile per chosen file.
    EXPECT_EQ(host.Calls().mid(0, 4),
              (QStringList{"ZAQ/FTPrepareWnd", "ZAQ/FTInitTransfer", "ZAQ/FTAddFile", "ZAQ/FTAddFile"}));
    // The first row is the transfer under the contact's id, queued for sending; the rest are its
    // files, each tied to transfer handle 1.
    const std::vector<TransferHost::Row> rows = host.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, QStringLiteral("jan@tlen.pl"));
    EXPECT_EQ(rows[0].state, zaqTransferQueued);
    EXPECT_EQ(rows[0].direction, zaqTransferSending);
    EXPECT_EQ(rows[1].name, QStringLiteral("a.txt"));
    EXPECT_EQ(rows[2].size, 1000u);
    EXPECT_EQ(rows[2].transfer, 1);

    // An empty choice counts as cancelled: InitSendFile returns 1 and no offer goes out.
    CFileDialog::SetChooser([](const CFileDialog&) { return QStringList(); });
    EXPECT_EQ(transfers->InitSendFile(&contact), 1) << "cancelled";
    EXPECT_EQ(Sent().size(), 1);
}

// The receiver's question names a single file from the offer; the sender has to put it there, in the wire form of
// free text.
TEST_F(TlenTransfersTest, AOneFileOfferNamesItsFileForTheReceiversQuestion)
{
    // The name holds a quote, an ampersand, a less-than, a plus and a percent, each of which needs
    // care in an attribute or in the free-text encoding.
    transfers->OfferFiles(QStringLiteral("jan@tlen.pl"), {Write(QStringLiteral("żółw \"&<+%41.txt"), "12345")});
    ASSERT_EQ(Sent().size(), 1);
    QString forwarded = Sent()[0];
    // The own offer becomes one received from another contact by swapping its t attribute for f,
    // so the question shows exactly what the wire carried.
    forwarded.replace(QStringLiteral(" t=\"jan@tlen.pl\""), QStringLiteral(" f=\"ola@tlen.pl\""));
    host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
    Receive(forwarded);
    ASSERT_EQ(host.Questions().size(), 1);
    // The receiver's question shows the name as it was on disk, so the sender's encoding and the
    // receiver's decoding agree.
    EXPECT_TRUE(host.Questions()[0].startsWith(
        QStringLiteral("Czy chcesz odebrać plik: 'żółw \"&<+%41.txt' o rozmiarze: 5.00 B od ola@tlen.pl?")))
        << host.Questions()[0].toStdString();

    transfers->OfferFiles(QStringLiteral("jan@tlen.pl"),
                          {Write(QStringLiteral("a"), "1"), Write(QStringLiteral("b"), "2")});
    EXPECT_FALSE(Sent().last().contains(QStringLiteral(" n=\""))) << "several files go by their count";
}

// A file of 4 GiB or more goes into the list with the marker and its 64-bit size; the offer's total stops at
// 4294967295 instead of wrapping.
TEST_F(TlenTransfersTest, FilesOver4GiBAreAnnouncedWhole)
{
    // 5 << 30 is 5 GiB, more than 32 bits can hold.
    const qint64 kFiveGiB = 5ll << 30;
    transfers->OfferFiles(QStringLiteral("ola@tlen.pl"), {Sparse(QStringLiteral("alone"), kFiveGiB)});
    transfers->OfferFiles(QStringLiteral("jan@tlen.pl"),
                          {Sparse(QStringLiteral("five"), kFiveGiB), Sparse(QStringLiteral("three"), 3ll << 30)});
    ASSERT_EQ(Sent().size(), 2);
    // Each offer's total stops at 4294967295 instead of wrapping: one 5 GiB file alone, and 5 GiB
    // plus 3 GiB for the pair.
    EXPECT_TRUE(Sent()[0].contains(QStringLiteral(" s=\"4294967295\" c=\"1\""))) << Sent()[0].toStdString();
    EXPECT_TRUE(Sent()[1].contains(QStringLiteral(" s=\"4294967295\" c=\"2\""))) << Sent()[1].toStdString();
    // The second offer's transfer serves its files over one end of a socket pair on its own
    // thread, while the test reads the first packet, the file list, from the other end.
    CTlenFile& transfer = *transfers->Transfers()[1];
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::thread sender([&] { transfer.SendFiles(ends[0]); });
    TlenFilePeer::Link link(ends[1]);
    TlenFilePeer::Packet list;
    ASSERT_TRUE(link.Read(list));
    // Closing the test's end lets SendFiles stop, so the join returns.
    close(ends[1]);
    sender.join();
    // The list is 4 bytes followed by 260 bytes per file, here 4 + 2 × 260 = 524, and the first
    // entry carries the full 5 GiB size.
    ASSERT_EQ(list.payload.size(), 4 + 2 * 260);
    EXPECT_EQ(list.payload.mid(4, 260), TlenFilePeer::Entry("five", kFiveGiB));
}

TEST_F(TlenTransfersTest, AnOfferIsAskedAndAnswered)
{
    // The sender's id arrives with capitals and a resource; the question, the refusal and the
    // transfer all use it lower-cased and bare.
    const QString offer = QStringLiteral("<f i=\"77\" f=\"Jan@Tlen.pl/Dom\" e=\"1\" s=\"1000\" c=\"1\" n=\"a.txt\"/>");
    host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
    Receive(offer);
    // The question carries the offer's description and the sender, followed by fields separated by
    // |; the test checks the whole string literally.
    EXPECT_EQ(host.Questions(),
              QStringList{QStringLiteral("Czy chcesz odebrać plik: 'a.txt' o rozmiarze: 0.98 kiB od jan@tlen.pl?|") +
                          QDir::homePath() + QStringLiteral("/_zaq_files/%from%/|4096|jan@tlen.pl")});
    EXPECT_TRUE(Sent().isEmpty()) << "a cancelled question sends nothing";
    EXPECT_TRUE(transfers->Transfers().empty());

    // A "no" tells the sender with e=4 and creates no transfer.
    host.answer = ZAQ_TRANSFER_ANSWER_NO;
    Receive(offer);
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("<f i=\"77\" t=\"jan@tlen.pl\" e=\"4\"/>")});
    EXPECT_TRUE(transfers->Transfers().empty());

    host.answer = ZAQ_TRANSFER_ANSWER_YES;
    host.chosenFolder = home.path() + QStringLiteral("/jan/");
    // With a count of 3, the n attribute plays no part and the question uses the count form.
    Receive(QStringLiteral("<f i=\"78\" f=\"jan@tlen.pl\" e=\"1\" s=\"3000000000\" c=\"3\" n=\"ignored\"/>"));
    EXPECT_TRUE(host.Questions().last().startsWith(QStringLiteral("Czy chcesz odebrać 3 plików o rozmiarze 2.79 GiB")));
    // A "yes" answers with e=5 and creates one receiving transfer, in the connecting state, bound
    // for the folder the host returned.
    EXPECT_EQ(Sent().last(), QStringLiteral("<f i=\"78\" t=\"jan@tlen.pl\" e=\"5\"/>"));
    ASSERT_EQ(transfers->Transfers().size(), 1u);
    const CTlenFile& transfer = *transfers->Transfers()[0];
    EXPECT_EQ(transfer.GetPeer(), QStringLiteral("jan@tlen.pl"));
    EXPECT_EQ(transfer.TargetFolder(), host.chosenFolder);
    const TransferHost::Row row = host.Rows().at(0);
    EXPECT_EQ(row.state, zaqTransferConnecting);
    EXPECT_EQ(row.direction, zaqTransferReceiving);
    EXPECT_EQ(row.folder, host.chosenFolder);
}

// The total is unsigned 32 bits: a sender stops it at 4294967295 for 4 GiB and more.
TEST_F(TlenTransfersTest, TheQuestionShowsTheOfferedTotalAsUnsigned)
{
    // Totals come from the wire. A value past 32 bits, 5368709120, shows as 4.00 GiB like the
    // largest 32-bit value; 2147483648 stays positive at 2.00 GiB; and -5 shows as 0.00 B.
    const struct
    {
        const char* total;
        const char* shown;
    } cases[] = {
        {"4294967295", "4.00 GiB"}, {"5368709120", "4.00 GiB"}, {"2147483648", "2.00 GiB"},
        {"3000000000", "2.79 GiB"}, {"1000", "0.98 kiB"},       {"-5", "0.00 B"},
    };
    host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
    for (const auto& entry : cases) {
        Receive(QStringLiteral("<f i=\"10\" f=\"jan@tlen.pl\" e=\"1\" s=\"%1\" c=\"2\"/>").arg(entry.total));
        EXPECT_TRUE(host.Questions().last().startsWith(
            QStringLiteral("Czy chcesz odebrać 2 plików o rozmiarze %1 od").arg(entry.shown)))
            << entry.total << ": " << host.Questions().last().toStdString();
    }
}

// A question that ends without the user's yes accepts nothing: the program's exit ends the dialog's event loop, which
// leaves the dialog's result at -1, and a host may answer anything it likes.
TEST_F(TlenTransfersTest, OnlyTheUsersYesAcceptsAnOffer)
{
    // Only YES creates a transfer and answers e=5, and NO answers e=4. CANCEL and the other listed
    // values, -1, 0, 1 and 3, send nothing and create nothing.
    const struct
    {
        int32_t answer;
        const char* sent;
    } cases[] = {
        {ZAQ_TRANSFER_ANSWER_YES, "<f i=\"40\" t=\"jan@tlen.pl\" e=\"5\"/>"},
        {ZAQ_TRANSFER_ANSWER_NO, "<f i=\"40\" t=\"jan@tlen.pl\" e=\"4\"/>"},
        {ZAQ_TRANSFER_ANSWER_CANCEL, ""},
        {-1, ""},
        {0, ""},
        {1, ""},
        {3, ""},
    };
    for (const auto& entry : cases) {
        const qsizetype sentBefore = Sent().size();
        const size_t transfersBefore = transfers->Transfers().size();
        host.answer = entry.answer;
        Receive(QStringLiteral("<f i=\"40\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"a\"/>"));
        EXPECT_EQ(Sent().mid(sentBefore).join(u'\n').toStdString(), entry.sent) << entry.answer;
        EXPECT_EQ(transfers->Transfers().size() - transfersBefore, entry.answer == ZAQ_TRANSFER_ANSWER_YES ? 1u : 0u)
            << entry.answer;
    }
}

// The exit ends the open question's event loop and then turns the loop for a while as it takes the program down: the
// offers that waited behind the question are dropped there, unasked and unanswered, and so is one that arrives then.
TEST_F(TlenTransfersTest, AtTheExitTheWaitingOffersAreDroppedUnasked)
{
    // Every question ends with -1. While the first is open it brings in two more offers, which
    // then wait behind it.
    host.answer = -1;
    bool first = true;
    host.whileAsking = [&] {
        if (!std::exchange(first, false))
            return;
        Receive(QStringLiteral("<f i=\"11\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"second\"/>"));
        Receive(QStringLiteral("<f i=\"12\" f=\"ola@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"third\"/>"));
    };
    Receive(QStringLiteral("<f i=\"10\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"first\"/>"));
    // From here on the program is closing. Turning the loop lets the waiting offers be handled,
    // and they are dropped.
    const CProgramExit exiting;
    QCoreApplication::processEvents();
    // An offer that arrives after the exit began is dropped too, and logged separately as the
    // second log line.
    Receive(QStringLiteral("<f i=\"13\" f=\"ewa@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"fourth\"/>"));
    QCoreApplication::processEvents();

    // Only the first offer ever became a question.
    ASSERT_EQ(host.Questions().size(), 1) << host.Questions().join(u'\n').toStdString();
    EXPECT_TRUE(host.Questions()[0].contains(QStringLiteral("'first'")));
    EXPECT_EQ(Sent(), QStringList()) << "the sender is told nothing, above all no e=\"5\"";
    EXPECT_TRUE(transfers->Transfers().empty());
    EXPECT_EQ(host.LogTexts().filter(QStringLiteral("The program is closing")),
              (QStringList{QStringLiteral("The program is closing, file offers not asked: 2"),
                           QStringLiteral("The program is closing, file offers not asked: 1")}));
}

// The host's question runs an event loop of its own, in which more offers arrive, each from a contact of its own: they
// wait for the open question, each is asked only after the one before it was answered, and the ones past the waiting
// room are refused.
TEST_F(TlenTransfersTest, OffersThatArriveDuringAQuestionWaitTheirTurn)
{
    // 300 offers are queued on the event loop. Each question runs a nested loop that quits at
    // once, and the next queued offers arrive inside it. kStackSpread limits how far apart the
    // stack positions of all the questions may lie: questions taken one after another stay close,
    // while questions asked inside one another would sink down the stack.
    constexpr int kOffers = 300;
    constexpr uintptr_t kStackSpread = 64 * 1024;
    int depth = 0;
    int deepest = 0;
    std::vector<uintptr_t> stackPlaces;
    host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
    host.whileAsking = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // The address of a local marks how deep the stack is at this question.
        const char here = 0;
        stackPlaces.push_back(reinterpret_cast<uintptr_t>(&here));
        QEventLoop modal;
        QTimer::singleShot(0, &modal, &QEventLoop::quit);
        modal.exec();
        --depth;
    };
    for (int offer = 0; offer < kOffers; ++offer)
        QMetaObject::invokeMethod(
            qApp,
            [this, offer] {
                Receive(QStringLiteral("<f i=\"%1\" f=\"u%1@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"n%1\"/>")
                            .arg(100 + offer));
            },
            Qt::QueuedConnection);
    // The open question plus a full waiting room; every offer after these is refused at once.
    constexpr int kAsked = 1 + static_cast<int>(CTlenTransfers::kMaxWaitingOffers);
    // Waits until all of them were asked and no question is open, then turns the loop once more
    // for anything still queued.
    ASSERT_TRUE(WaitFor([&] { return host.Questions().size() >= kAsked && depth == 0; }, kNegotiationWaitMs))
        << host.Questions().size();
    QCoreApplication::processEvents();

    // Depth never went past 1, so each question ran only after the one before it returned.
    EXPECT_EQ(deepest, 1) << "a question was asked inside another";
    const auto [lowest, highest] = std::minmax_element(stackPlaces.begin(), stackPlaces.end());
    EXPECT_LT(*highest - *lowest, kStackSpread) << "the stack grew from question to question";
    QStringList asked;
    // The file name sits between the first pair of single quotes in each question.
    for (const QString& question : host.Questions())
        asked << question.section(u'\'', 1, 1);
    QStringList expected;
    for (int offer = 0; offer < kAsked; ++offer)
        expected << QStringLiteral("n%1").arg(100 + offer);
    EXPECT_EQ(asked, expected) << "in the order they came";
    const QStringList sent = Sent();
    // Every offer past the asked ones is refused with e=4, from number 100 + kAsked up to the
    // last, 399.
    ASSERT_EQ(sent.size(), kOffers - kAsked);
    EXPECT_EQ(sent.front(), QStringLiteral("<f i=\"%1\" t=\"u%1@tlen.pl\" e=\"4\"/>").arg(100 + kAsked));
    EXPECT_EQ(sent.back(), QStringLiteral("<f i=\"%1\" t=\"u%1@tlen.pl\" e=\"4\"/>").arg(100 + kOffers - 1));
    EXPECT_TRUE(host.Logged(QStringLiteral("Too many file offers wait for an answer, refused offer %1 from u%1@tlen.pl")
                                .arg(100 + kAsked)));
}

// While the first question is open, one contact (under any case and resource of its id) floods offers and then
// another contact offers one: the flooder waits with a few offers at most, the rest of its flood is refused as a
// "no", and the other contact's offer is asked after the flooder's that came before it.
TEST_F(TlenTransfersTest, AContactFloodingOffersLeavesTheOthersRoom)
{
    // The flooder's offers 1 to 20 rotate through three spellings of one id, chosen by offer % 3,
    // and all count as one contact. The other contact's offer comes last, during the same open
    // question.
    constexpr int kFlood = 20;
    constexpr int kWaiting = static_cast<int>(CTlenTransfers::kMaxWaitingOffersPerContact);
    const QStringList flooderIds{QStringLiteral("jan@tlen.pl"), QStringLiteral("Jan@Tlen.PL/Dom"),
                                 QStringLiteral("JAN@tlen.pl/praca")};
    host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
    bool flooded = false;
    host.whileAsking = [&] {
        if (std::exchange(flooded, true))
            return;
        for (int offer = 1; offer <= kFlood; ++offer)
            Receive(QStringLiteral("<f i=\"%1\" f=\"%2\" e=\"1\" s=\"1\" c=\"1\" n=\"jan%3\"/>")
                        .arg(100 + offer)
                        .arg(flooderIds[offer % flooderIds.size()])
                        .arg(offer));
        Receive(QStringLiteral("<f i=\"200\" f=\"ola@tlen.pl/dom\" e=\"1\" s=\"1\" c=\"1\" n=\"ola\"/>"));
    };
    // This offer opens the first question; the whileAsking hook then floods once.
    Receive(QStringLiteral("<f i=\"100\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"jan0\"/>"));
    ASSERT_TRUE(WaitFor([&] { return host.Questions().size() >= 2 + kWaiting; }, kNegotiationWaitMs))
        << host.Questions().join(u'\n').toStdString();
    QCoreApplication::processEvents();

    QStringList asked;
    for (const QString& question : host.Questions())
        asked << question.section(u'\'', 1, 1);
    QStringList expected;
    // Expected questions: the first offer, then the kWaiting offers allowed to wait, then the
    // other contact's offer.
    for (int offer = 0; offer <= kWaiting; ++offer)
        expected << QStringLiteral("jan%1").arg(offer);
    expected << QStringLiteral("ola");
    EXPECT_EQ(asked.join(u' ').toStdString(), expected.join(u' ').toStdString());
    QStringList refusals;
    // Each of the flooder's offers past its room is refused with e=4, addressed to the bare,
    // lower-cased id.
    for (int offer = kWaiting + 1; offer <= kFlood; ++offer)
        refusals << QStringLiteral("<f i=\"%1\" t=\"jan@tlen.pl\" e=\"4\"/>").arg(100 + offer);
    EXPECT_EQ(Sent().join(u'\n').toStdString(), refusals.join(u'\n').toStdString());
    EXPECT_EQ(host.LogTexts().filter(QStringLiteral("Too many file offers of one contact wait for an answer")).size(),
              kFlood - kWaiting);
    EXPECT_TRUE(host.Logged(
        QStringLiteral("Too many file offers of one contact wait for an answer, refused offer %1 from jan@tlen.pl")
            .arg(100 + kWaiting + 1)));
}

TEST_F(TlenTransfersTest, OffersStillWaitingWhenTheTransfersStopAreNotAsked)
{
    host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
    bool first = true;
    // During the first question, a second offer arrives and then every transfer is stopped, which
    // must also drop the waiting offer.
    host.whileAsking = [&] {
        if (!first)
            return;
        first = false;
        Receive(QStringLiteral("<f i=\"11\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"second\"/>"));
        transfers->StopAllTransfers();
    };
    Receive(QStringLiteral("<f i=\"10\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"first\"/>"));
    QCoreApplication::processEvents();
    ASSERT_EQ(host.Questions().size(), 1);
    EXPECT_TRUE(host.Questions()[0].contains(QStringLiteral("'first'")));
}

// Elements without a usable id or sender, of an unknown event, or for a transfer of someone else are dropped.
TEST_F(TlenTransfersTest, ElementsThatFitNoTransferAreDropped)
{
    // The own offer gives a transfer whose id the elements below aim at.
    transfers->OfferFiles(QStringLiteral("jan@tlen.pl"), {Write(QStringLiteral("a"), "abc")});
    const QString id = transfers->Transfers()[0]->GetId();
    // Each element is dropped with exactly one log line. The one-digit id 7 counts as no id, a
    // missing f means no sender, and e=3 is an event the code does not take. An id with a prefix,
    // or the right id sent by another contact, fits no transfer whatever the event.
    const struct
    {
        QString element;
        const char* log;
    } cases[] = {
        {QStringLiteral("<f i=\"7\" f=\"jan@tlen.pl\" e=\"1\" s=\"5\" c=\"1\"/>"), "Invalid packet received (no id)"},
        {QStringLiteral("<f i=\"%1\" e=\"4\"/>").arg(id), "Invalid packet received (no from)"},
        {QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"3\"/>").arg(id), "We don't understand this packet"},
        {QStringLiteral("<f i=\"x%1\" f=\"jan@tlen.pl\" e=\"4\"/>").arg(id), "Invalid packet received (no valid id)"},
        {QStringLiteral("<f i=\"%1\" f=\"eve@tlen.pl\" e=\"4\"/>").arg(id), "Invalid packet received (no valid id)"},
        {QStringLiteral("<f i=\"%1\" f=\"eve@tlen.pl\" e=\"7\" a=\"127.0.0.1\" p=\"9\"/>").arg(id),
         "Invalid packet received (no valid id)"},
        {QStringLiteral("<f i=\"%1\" f=\"eve@tlen.pl\" e=\"8\"/>").arg(id), "Invalid packet received (no valid id)"},
    };
    for (const auto& entry : cases) {
        host.Clear();
        Receive(entry.element);
        EXPECT_EQ(host.LogTexts(), QStringList{QString::fromLatin1(entry.log)}) << entry.element.toStdString();
    }
    // None of them was answered, the transfer still runs, and no row changed.
    EXPECT_EQ(Sent().size(), 1) << "only the offer";
    EXPECT_TRUE(transfers->Transfers()[0]->Running());
    EXPECT_TRUE(host.Reports().empty());

    // The right sender, here with a resource, refusing with e=4 fails the row with the refusal
    // text.
    Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl/dom\" e=\"4\"/>").arg(id));
    EXPECT_EQ(host.Last(1).state, zaqTransferFailed);
    EXPECT_EQ(host.Last(1).text, QStringLiteral("Użytkownik odmówił przyjęcia plików"));
}

// An ended transfer keeps its id, and a later transfer of the same id still gets its events.
TEST_F(TlenTransfersTest, EventsGoToTheFirstTransferOfTheirIdStillUnderWay)
{
    // Two offers with the same id 55 are both accepted. Each end event goes to the earliest one
    // still running, so the first e=8 ends the first transfer and the second ends the second.
    host.chosenFolder = home.path() + QStringLiteral("/in/");
    Receive(QStringLiteral("<f i=\"55\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"a\"/>"));
    Receive(QStringLiteral("<f i=\"55\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"b\"/>"));
    ASSERT_EQ(transfers->Transfers().size(), 2u);
    Receive(QStringLiteral("<f i=\"55\" f=\"jan@tlen.pl\" e=\"8\"/>"));
    EXPECT_FALSE(transfers->Transfers()[0]->Running());
    EXPECT_TRUE(transfers->Transfers()[1]->Running());
    Receive(QStringLiteral("<f i=\"55\" f=\"jan@tlen.pl\" e=\"8\"/>"));
    EXPECT_FALSE(transfers->Transfers()[1]->Running());
}

// The whole negotiation of a receiver with a sending peer: accepted offer, the sender's address (event 6), the
// files in the chosen folder.
TEST_F(TlenTransfersTest, AnAcceptedOfferReceivesTheFiles)
{
    host.chosenFolder = home.path() + QStringLiteral("/in/");
    // An offer of 2 files and 6 bytes, which the two 3-byte files fill exactly.
    Receive(QStringLiteral("<f i=\"321\" f=\"jan@tlen.pl\" e=\"1\" s=\"6\" c=\"2\"/>"));
    TlenFilePeer peer;
    // The peer listens on a port of its own; its handler answers the handshake and sends both
    // files.
    const uint16_t port = peer.Listen([](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake());
        EXPECT_TRUE(link.SendAll({{"x", "abc", 0}, {"y", "def", 0}}));
    });
    // Event 6 names the sender's address, and the transfer connects there, as the log line shows.
    Receive(QStringLiteral("<f i=\"321\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%1\"/>").arg(port));
    EXPECT_TRUE(host.LogTexts().contains(QStringLiteral("Establishing connection to: 127.0.0.1:%1").arg(port)));
    ASSERT_TRUE(peer.Wait(kNegotiationWaitMs));
    // The transfer is done once it stops running; the host's last report for row 1 says finished.
    ASSERT_TRUE(WaitFor([&] { return !transfers->Transfers()[0]->Running(); }, kNegotiationWaitMs));
    EXPECT_EQ(host.Last(1).state, zaqTransferFinished);
    QFile file(host.chosenFolder + QStringLiteral("y"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "def");
}

// The accepted transfer takes no more than its question showed: a peer whose list goes beyond the offer's count or
// total, as the offer was read, gets nothing written; the same list passes under an offer that covers it.
TEST_F(TlenTransfersTest, AnAcceptedOfferBoundsThePeersList)
{
    // The list holds 2 files, 50 and 30 MiB, 83886080 bytes in all. An offer of one file, or of
    // 83886079 bytes, is too small for it; exactly 2 files and 83886080 bytes take it. An offer
    // written as 5368709120 covers a 5 GiB file and one of 4294967295 bytes. An offer without c,
    // or with c=-2, takes nothing.
    constexpr uint64_t kMiB = 1 << 20;
    const std::vector<TlenFilePeer::File> issueList = {{"small.txt", "tiny", 50 * kMiB},
                                                       {"second.bin", "x", 30 * kMiB}};
    const struct
    {
        const char* offer; // the attributes after `e`
        std::vector<TlenFilePeer::File> files;
        bool taken;
    } cases[] = {
        {"s=\"10\" c=\"1\" n=\"small.txt\"", issueList, false},
        {"s=\"83886080\" c=\"1\" n=\"small.txt\"", issueList, false},
        {"s=\"83886079\" c=\"2\"", issueList, false},
        {"s=\"83886080\" c=\"2\"", issueList, true},
        {"s=\"5368709120\" c=\"1\" n=\"five\"", {{"five", "5", 5ull << 30}}, true},
        {"s=\"5368709120\" c=\"1\" n=\"four\"", {{"four", "4", 4294967295}}, true},
        {"s=\"100\"", {{"a", "abc", 0}}, false},
        {"s=\"100\" c=\"-2\"", {{"a", "abc", 0}}, false},
    };
    int id = 10;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.offer);
        // Each case gets its own id, from 11 on, and its own folder, so one case's files never
        // count for another.
        host.chosenFolder = home.path() + QStringLiteral("/in%1/").arg(++id);
        Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"1\" %2/>").arg(id).arg(entry.offer));
        // Every offer is accepted, so the n-th case leaves n transfers.
        ASSERT_EQ(transfers->Transfers().size(), static_cast<size_t>(id - 10));
        const CTlenFile& transfer = *transfers->Transfers().back();
        TlenFilePeer peer;
        bool served = false;
        // The peer records whether the whole list went out, then waits for the transfer to close
        // the link.
        const uint16_t port = peer.Listen([&](TlenFilePeer::Link& link) {
            ASSERT_TRUE(link.AnswerHandshake());
            served = link.SendAll(entry.files);
            link.WaitForClose();
        });
        Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>").arg(id).arg(port));
        ASSERT_TRUE(peer.Wait(kNegotiationWaitMs)) << peer.Problem().toStdString();
        ASSERT_TRUE(WaitFor([&] { return !transfer.Running(); }, kNegotiationWaitMs));
        // A refused list is not served and nothing lands in the folder; an accepted one is written
        // in full.
        EXPECT_EQ(served, entry.taken);
        EXPECT_EQ(host.Last(transfer.TransferHandle()).state, entry.taken ? zaqTransferFinished : zaqTransferFailed);
        const QStringList written = QDir(host.chosenFolder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written.size(), entry.taken ? static_cast<qsizetype>(entry.files.size()) : 0)
            << written.join(u' ').toStdString();
    }
}

// At unload every transfer under way fails with the connection text; a finished one keeps its state.
TEST_F(TlenTransfersTest, StoppingAllAbortsOnlyTheRunningTransfers)
{
    // Two received offers: one peer sends its single file and finishes, while the other sends only
    // a list and waits, so its transfer is still running when all are stopped.
    host.chosenFolder = home.path() + QStringLiteral("/in/");
    TlenFilePeer finished;
    const uint16_t finishedPort = finished.Listen([](TlenFilePeer::Link& link) {
        link.AnswerHandshake();
        link.SendAll({{"done", "1", 0}});
    });
    TlenFilePeer stalled;
    const uint16_t stalledPort = stalled.Listen([](TlenFilePeer::Link& link) {
        link.AnswerHandshake();
        link.SendPacket(50, TlenFilePeer::List({{"never", QByteArray(1000, 'x'), 0}}));
        link.WaitForClose();
    });
    Receive(QStringLiteral("<f i=\"10\" f=\"jan@tlen.pl\" e=\"1\" s=\"1\" c=\"1\"/>"));
    Receive(QStringLiteral("<f i=\"20\" f=\"jan@tlen.pl\" e=\"1\" s=\"1000\" c=\"1\"/>"));
    Receive(QStringLiteral("<f i=\"10\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%1\"/>").arg(finishedPort));
    Receive(QStringLiteral("<f i=\"20\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%1\"/>").arg(stalledPort));
    ASSERT_TRUE(finished.Wait(kNegotiationWaitMs));
    // Waits until row 1 reports finished and the host holds four rows.
    ASSERT_TRUE(WaitFor([&] { return host.Last(1).state == zaqTransferFinished && host.Rows().size() == 4; },
                        kNegotiationWaitMs));
    // StopAllTransfers empties the list. The finished row keeps its state, the stalled one fails
    // with the connection text, and the stalled peer sees its link closed.
    transfers->StopAllTransfers();
    EXPECT_TRUE(transfers->Transfers().empty());
    EXPECT_EQ(host.Last(1).state, zaqTransferFinished);
    EXPECT_EQ(host.Last(2).state, zaqTransferFailed);
    EXPECT_EQ(host.Last(2).text, QStringLiteral("Nie można ustawnowić połaczenia"));
    EXPECT_TRUE(stalled.Wait(kNegotiationWaitMs));
}

// Once a transfer has ended, the peer asks again and again for a connection (event 6 to an address where files wait
// to be served or taken, event 5 for our own address) and then ends it (events 4 and 8): each request is logged and
// dropped, nobody connects, nothing is sent, written or read, no port stays taken, and the row keeps its outcome. An
// offer answered "no" made no transfer at all.
TEST_F(TlenTransfersTest, AnEndedTransferTakesNoFurtherRequestOfItsPeer)
{
    // In each case a transfer ends (received, refused for its list, or sent) or an offer is
    // refused. The same id then gets five rounds of e=6 to a listening peer and e=5, followed by
    // e=4 and e=8.
    constexpr int kRounds = 5;
    const QByteArray kAccepted = "0123456789";
    const struct
    {
        const char* what;
        bool sending;
        int32_t answer;
        std::vector<TlenFilePeer::File> list; // what the first connection's peer lists, when receiving
        int32_t outcome;
        QStringList written; // in the target folder
        const char* log;     // for each request
    } cases[] = {
        {"a finished receive",
         false,
         ZAQ_TRANSFER_ANSWER_YES,
         {{"a", kAccepted, 0}},
         zaqTransferFinished,
         {"a"},
         "Event %1 for the ended transfer %2 of jan@tlen.pl, ignored"},
        {"a list refused for exceeding the offer",
         false,
         ZAQ_TRANSFER_ANSWER_YES,
         {{"a", kAccepted, 0}, {"b", "x", 0}},
         zaqTransferFailed,
         {},
         "Event %1 for the ended transfer %2 of jan@tlen.pl, ignored"},
        {"a finished send",
         true,
         ZAQ_TRANSFER_ANSWER_YES,
         {},
         zaqTransferFinished,
         {},
         "Event %1 for the ended transfer %2 of jan@tlen.pl, ignored"},
        {"an offer answered no", false, ZAQ_TRANSFER_ANSWER_NO, {}, 0, {}, "Invalid packet received (no valid id)"},
    };
    int round = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        host.answer = entry.answer;
        host.chosenFolder = home.path() + QStringLiteral("/in%1/").arg(++round);
        // Each case has a free port of its own, announced as the own address, so a listener left
        // behind would show on it.
        const uint16_t ownPort = FreePort();
        UseOwnPort(ownPort);
        QString id = QString::number(100 + round);
        intptr_t row = 0;
        if (entry.sending) {
            // Sending: the peer asks for our address with e=5, connects to the own port, shakes
            // hands with the transfer id and takes the file.
            transfers->OfferFiles(QStringLiteral("jan@tlen.pl"), {Write(QStringLiteral("a"), kAccepted)});
            id = transfers->Transfers().back()->GetId();
            row = transfers->Transfers().back()->TransferHandle();
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"5\"/>").arg(id));
            TlenFilePeer receiver;
            std::vector<TlenFilePeer::File> files;
            receiver.Connect(ownPort, [&](TlenFilePeer::Link& link) {
                ASSERT_TRUE(link.Handshake(id.toUInt(), "jan@tlen.pl"));
                EXPECT_TRUE(link.ReceiveAll(files));
            });
            ASSERT_TRUE(receiver.Wait(kNegotiationWaitMs)) << receiver.Problem().toStdString();
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0].data, kAccepted);
        } else {
            // Receiving: the offer of one 10-byte file. On a yes, the sender listens and e=6 leads
            // the transfer to it.
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"1\" s=\"10\" c=\"1\" n=\"a\"/>").arg(id));
            if (entry.answer == ZAQ_TRANSFER_ANSWER_YES) {
                row = transfers->Transfers().back()->TransferHandle();
                TlenFilePeer sender;
                const uint16_t port = sender.Listen([&](TlenFilePeer::Link& link) {
                    ASSERT_TRUE(link.AnswerHandshake());
                    link.SendAll(entry.list);
                    link.WaitForClose();
                });
                Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>")
                            .arg(id)
                            .arg(port));
                ASSERT_TRUE(sender.Wait(kNegotiationWaitMs)) << sender.Problem().toStdString();
            }
        }
        // An offer answered no has no row to wait for.
        if (row != 0) {
            ASSERT_TRUE(WaitFor([&] { return host.Last(row).state == entry.outcome; }, kNegotiationWaitMs))
                << host.Last(row).state;
        }
        const CTlenFile* transfer =
            entry.answer == ZAQ_TRANSFER_ANSWER_YES ? transfers->Transfers().back().get() : nullptr;
        // The transfer must be over before the requests begin.
        ASSERT_TRUE(transfer == nullptr || WaitFor([&] { return transfer->Ended(); }, kNegotiationWaitMs));
        const qsizetype sent = Sent().size();
        host.Clear();

        TlenFilePeer waiting;
        // A peer with a file waiting under the same name; had a request reached it, the accepted
        // file would have been overwritten.
        const uint16_t port = waiting.Listen([](TlenFilePeer::Link& link) {
            link.AnswerHandshake();
            link.SendAll({{"a", "overwrite!", 0}});
            link.WaitForClose();
        });
        for (int request = 0; request < kRounds; ++request) {
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl/dom\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>")
                        .arg(id)
                        .arg(port));
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"5\"/>").arg(id));
        }
        // Nothing connected to it within kQuietMs.
        EXPECT_FALSE(WaitFor([&] { return waiting.connected.load(); }, kQuietMs)) << "a connection was made";
        // Nor does an end from the peer turn a finished row into a failed one.
        for (const int event : {4, 8})
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"%2\"/>").arg(id).arg(event));
        const QString log = QString::fromLatin1(entry.log);
        // Each round logs e=6 and then e=5, followed by e=4 and e=8. For the refused offer the
        // same line repeats, with no numbers filled in.
        QStringList logged;
        for (int request = 0; request < kRounds; ++request)
            for (const int event : {6, 5})
                logged << (log.contains(u'%') ? log.arg(event).arg(id) : log);
        for (const int event : {4, 8})
            logged << (log.contains(u'%') ? log.arg(event).arg(id) : log);
        EXPECT_EQ(host.LogTexts().join(u'\n').toStdString(), logged.join(u'\n').toStdString());
        EXPECT_EQ(Sent().size(), sent) << Sent().last().toStdString();
        EXPECT_EQ(host.Reports().size(), 0u) << "a row changed";
        // The e=5 requests opened no listener on the own port.
        EXPECT_FALSE(PortTaken(ownPort)) << "still listening";
        const QStringList written = QDir(host.chosenFolder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written.join(u' ').toStdString(), entry.written.join(u' ').toStdString());
        // The received file still holds its accepted contents.
        for (const QString& name : entry.written) {
            QFile file(host.chosenFolder + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), kAccepted);
        }
    }
}

// The sender's client leads the receiver, in the middle of a file, to a second peer with a list of its own: that list
// replaces the first, whose files are not fetched again, and the offer bounds both lists together.
TEST_F(TlenTransfersTest, ASecondConnectionsListReplacesTheFirstWithinTheOffer)
{
    // The offer allows 2 files and 20 bytes, and the first list takes 1 file and 10, leaving 1
    // file and 10 bytes. One 10-byte file fits and is fetched once, by index 0. Two 5-byte files
    // break the count and one 11-byte file the size; both are refused before any request.
    const struct
    {
        const char* what;
        std::vector<TlenFilePeer::File> list;
        std::vector<uint32_t> requests; // of the second peer
        int32_t outcome;
        QStringList written;
        const char* refusal;
    } cases[] = {
        {"a file within what the first list left", {{"b", "bbbbbbbbbb", 0}}, {0}, zaqTransferFinished, {"a", "b"}, ""},
        {"one file more than the first list left",
         {{"b", "bbbbb", 0}, {"c", "ccccc", 0}},
         {},
         zaqTransferFailed,
         {"a"},
         "The peer's list of 2 files and 10 bytes after 1 files and 10 bytes listed before exceeds the accepted offer "
         "of 2 files and 20 bytes, transfer refused"},
        {"one byte more than the first list left",
         {{"b", "bbbbbbbbbbb", 0}},
         {},
         zaqTransferFailed,
         {"a"},
         "The peer's list of 1 files and 11 bytes after 1 files and 10 bytes listed before exceeds the accepted offer "
         "of 2 files and 20 bytes, transfer refused"},
    };
    int id = 10;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        host.chosenFolder = home.path() + QStringLiteral("/in%1/").arg(++id);
        Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"1\" s=\"20\" c=\"2\"/>").arg(id));
        const CTlenFile& transfer = *transfers->Transfers().back();
        std::atomic<bool> halfSent{false};
        TlenFilePeer first;
        // The first peer lists one 10-byte file, reads the receiver's two packets, sends five of
        // the file's bytes and stays connected.
        const uint16_t firstPort = first.Listen([&](TlenFilePeer::Link& link) {
            ASSERT_TRUE(link.AnswerHandshake());
            TlenFilePeer::Packet packet;
            ASSERT_TRUE(link.SendPacket(50, TlenFilePeer::List({{"a", "aaaaaaaaaa", 0}})));
            ASSERT_TRUE(link.Read(packet) && packet.code == 51);
            ASSERT_TRUE(link.Read(packet) && packet.code == 52);
            ASSERT_TRUE(link.SendPacket(53, QByteArray(8, '\0') + "aaaaa"));
            halfSent = true;
            link.WaitForClose();
        });
        Receive(
            QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>").arg(id).arg(firstPort));
        // Waits until half of the first file is out, so the second connection comes in the middle
        // of that file.
        ASSERT_TRUE(WaitFor([&] { return halfSent.load(); }, kNegotiationWaitMs)) << first.Problem().toStdString();

        std::vector<uint32_t> requests;
        TlenFilePeer second;
        // The second peer answers each requested index with that file's data, then a packet
        // carrying the index. An index outside its list, or a failed send, ends its loop.
        const uint16_t secondPort = second.Listen([&](TlenFilePeer::Link& link) {
            ASSERT_TRUE(link.AnswerHandshake());
            TlenFilePeer::Packet packet;
            ASSERT_TRUE(link.SendPacket(50, TlenFilePeer::List(entry.list)));
            while (link.Read(packet)) {
                if (packet.code != 52)
                    continue;
                const uint32_t index = TlenFilePeer::ReadWord(packet.payload.constData());
                requests.push_back(index);
                if (index >= entry.list.size() || !link.SendPacket(53, QByteArray(8, '\0') + entry.list[index].data) ||
                    !link.SendPacket(55, TlenFilePeer::Word(index)))
                    break;
            }
        });
        Receive(
            QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>").arg(id).arg(secondPort));
        ASSERT_TRUE(first.Wait(kNegotiationWaitMs)) << first.Problem().toStdString();
        ASSERT_TRUE(second.Wait(kNegotiationWaitMs)) << second.Problem().toStdString();
        ASSERT_TRUE(WaitFor([&] { return transfer.Ended(); }, kNegotiationWaitMs));
        // Only the second list's file was requested; the first list's file was not asked for
        // again.
        EXPECT_EQ(requests, entry.requests);
        EXPECT_EQ(host.Last(transfer.TransferHandle()).state, entry.outcome);
        EXPECT_EQ(host.LogTexts().filter(QStringLiteral("accepted offer")).join(u'\n').toStdString(), entry.refusal);
        // The partly received first file stays in the folder in every case; the second list's file
        // is written only when that list is taken.
        EXPECT_EQ(QDir(host.chosenFolder).entryList(QDir::Files, QDir::Name).join(u' ').toStdString(),
                  entry.written.join(u' ').toStdString());
        for (const TlenFilePeer::File& file : entry.list) {
            QFile written(host.chosenFolder + QString::fromLatin1(file.name));
            if (written.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(written.readAll(), file.data) << file.name.constData();
            }
        }
    }
}

// The receiver listened for the reverse connection while its own connection brought the file: once the transfer
// has ended, the port is free for the file the user sends back.
TEST_F(TlenTransfersTest, AFinishedReceiveLeavesItsPortToTheNextTransfer)
{
    const uint16_t ownPort = FreePort();
    UseOwnPort(ownPort);
    host.chosenFolder = home.path() + QStringLiteral("/in/");
    Receive(QStringLiteral("<f i=\"44\" f=\"jan@tlen.pl\" e=\"1\" s=\"5\" c=\"1\" n=\"a\"/>"));
    TlenFilePeer sender;
    const uint16_t port = sender.Listen([](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake());
        EXPECT_TRUE(link.SendAll({{"a", "hello", 0}}));
    });
    Receive(QStringLiteral("<f i=\"44\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%1\"/>").arg(port));
    ASSERT_TRUE(sender.Wait(kNegotiationWaitMs)) << sender.Problem().toStdString();
    const CTlenFile& received = *transfers->Transfers().back();
    ASSERT_TRUE(WaitFor([&] { return received.Ended(); }, kNegotiationWaitMs));
    EXPECT_EQ(host.Last(received.TransferHandle()).state, zaqTransferFinished);
    // After the receive finishes, its listener on the own port goes away within the wait.
    ASSERT_TRUE(WaitFor([&] { return !PortTaken(ownPort); }, kNegotiationWaitMs)) << "the listener stays";

    transfers->OfferFiles(QStringLiteral("jan@tlen.pl"), {Write(QStringLiteral("back.txt"), "thanks")});
    const CTlenFile& sent = *transfers->Transfers().back();
    Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"5\"/>").arg(sent.GetId()));
    // The send back announces the same own port, which shows the port is usable again; a receiver
    // connecting there gets the file.
    EXPECT_EQ(Sent().last(), QStringLiteral("<f i=\"%1\" t=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>")
                                 .arg(sent.GetId())
                                 .arg(ownPort));
    TlenFilePeer receiver;
    std::vector<TlenFilePeer::File> files;
    receiver.Connect(ownPort, [&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.Handshake(sent.GetId().toUInt(), "jan@tlen.pl"));
        EXPECT_TRUE(link.ReceiveAll(files));
    });
    ASSERT_TRUE(receiver.Wait(kNegotiationWaitMs)) << receiver.Problem().toStdString();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].data, "thanks");
    EXPECT_TRUE(
        WaitFor([&] { return host.Last(sent.TransferHandle()).state == zaqTransferFinished; }, kNegotiationWaitMs));
}

// The transfer waits for its peer, who brings nothing that works, again and again: at the connection bound, measured
// over the whole wait, the transfer fails, its row says so, the peer hears of it (event 8), every connection it
// accepted is closed and its port is free for the next transfer.
TEST_F(TlenTransfersTest, EveryWaitForThePeerEndsAtTheBound)
{
    constexpr int kConnectionMs = 1500;
    constexpr int kRetryMs = 200;
    // The first bound, 1500 ms, is the one the log line below names; the 30-second wait only keeps
    // a broken case from hanging.
    MakeTransfers({kConnectionMs, 300, kNegotiationWaitMs});
    const struct
    {
        const char* what;
        bool sending;
        bool deadAddresses; // the peer names a new address where nobody listens, over and over
        bool strangers;     // connections that send nothing come to the own port, over and over
        const char* text;
    } cases[] = {
        {"a receive whose peer never names its address", false, false, false, "Nie można ustawnowić połaczenia"},
        {"a receive led to dead addresses, its reverse listener reached by silent strangers", false, true, true,
         "Nie można ustawnowić połaczenia"},
        {"a send whose listener nobody reaches", true, false, false, "Nie można było nawiązać połączenia"},
        {"a send whose listener silent strangers reach", true, false, true, "Nie można było nawiązać połączenia"},
    };
    int round = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        host.chosenFolder = home.path() + QStringLiteral("/in%1/").arg(++round);
        const uint16_t ownPort = FreePort();
        UseOwnPort(ownPort);
        // waited starts before the first element, so the measured time covers the whole wait for
        // the peer.
        QElapsedTimer waited;
        QString id = QString::number(100 + round);
        if (entry.sending) {
            transfers->OfferFiles(QStringLiteral("jan@tlen.pl"), {Write(QStringLiteral("a"), "abc")});
            id = transfers->Transfers().back()->GetId();
            waited.start();
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"5\"/>").arg(id));
        } else {
            waited.start();
            Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"1\" s=\"3\" c=\"1\" n=\"a\"/>").arg(id));
        }
        const CTlenFile& transfer = *transfers->Transfers().back();
        // What the peer tries, every kRetryMs until the transfer ends.
        struct Stranger
        {
            TlenFilePeer peer;
            bool thrownOut = false;
        };
        std::vector<std::unique_ptr<Stranger>> strangers;
        // Each turn may send a dead address through e=6 (a fresh free port where nobody listens)
        // and make a silent connection to the own port, then waits up to kRetryMs for the end.
        while (!transfer.Ended() && waited.elapsed() < kNegotiationWaitMs) {
            if (entry.deadAddresses)
                Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>")
                            .arg(id)
                            .arg(FreePort()));
            // Strangers come only while the port is taken, so none arrive before the listener
            // exists or after it closed.
            if (entry.strangers && PortTaken(ownPort)) {
                strangers.push_back(std::make_unique<Stranger>());
                Stranger& stranger = *strangers.back();
                // Each stranger sends nothing and records whether the transfer closed its
                // connection.
                stranger.peer.Connect(
                    ownPort, [&stranger](TlenFilePeer::Link& link) { stranger.thrownOut = link.WaitForClose(); });
            }
            WaitFor([&] { return transfer.Ended(); }, kRetryMs);
        }
        ASSERT_TRUE(transfer.Ended()) << host.LogTexts().join(u'\n').toStdString();
        // The bound counts from the start of the wait, not from the last attempt, so at least 1500
        // ms passed.
        EXPECT_GE(waited.elapsed(), kConnectionMs);
        const TransferHost::Report last = host.Last(transfer.TransferHandle());
        EXPECT_EQ(last.state, zaqTransferFailed);
        EXPECT_EQ(last.text.toStdString(), entry.text);
        EXPECT_TRUE(host.Logged(QStringLiteral("No link with the peer within 1500 ms, transfer failed")));
        // The peer is told of the failure with e=8.
        EXPECT_EQ(Sent().last(), QStringLiteral("<f i=\"%1\" t=\"jan@tlen.pl\" e=\"8\"/>").arg(id));
        EXPECT_FALSE(PortTaken(ownPort)) << "still listening";
        for (const std::unique_ptr<Stranger>& stranger : strangers) {
            ASSERT_TRUE(stranger->peer.Wait(kNegotiationWaitMs));
            EXPECT_TRUE(stranger->thrownOut) << stranger->peer.Problem().toStdString();
        }
        // Strangers were made in exactly the cases that call for them, so those cases did reach a
        // listener.
        EXPECT_EQ(entry.strangers, !strangers.empty());

        // A new send asks for the own address; getting the same port back shows the failed
        // transfer kept nothing of it.
        transfers->OfferFiles(QStringLiteral("jan@tlen.pl"), {Write(QStringLiteral("next"), "next")});
        const QString next = transfers->Transfers().back()->GetId();
        Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"5\"/>").arg(next));
        EXPECT_EQ(
            Sent().last(),
            QStringLiteral("<f i=\"%1\" t=\"jan@tlen.pl\" e=\"6\" a=\"127.0.0.1\" p=\"%2\"/>").arg(next).arg(ownPort))
            << "the next send cannot listen";
        // Ends the new offer so nothing of it runs into the next case.
        Receive(QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"8\"/>").arg(next));
    }
}

// The sender ends its offer (event 4 or 8) before the user was asked: in the read that brought the offer, or while
// the offer waits behind an open question. It is never asked, and nothing is sent for it.
TEST_F(TlenTransfersTest, AWithdrawnOfferIsNotAsked)
{
    const struct
    {
        const char* what;
        int event;
        bool behindAQuestion;
    } cases[] = {
        {"withdrawn in the offer's read", 4, false},
        {"ended in the offer's read", 8, false},
        {"withdrawn while waiting behind a question", 4, true},
    };
    // Answers are yes by default, so a question about the withdrawn offer would have created a
    // transfer and sent e=5.
    host.answer = ZAQ_TRANSFER_ANSWER_YES;
    host.chosenFolder = home.path() + QStringLiteral("/in/");
    int id = 10;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        host.Clear();
        const QString withdrawn = QString::number(++id);
        const QString offer =
            QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl/dom\" e=\"1\" s=\"1\" c=\"1\" n=\"w\"/>").arg(withdrawn);
        const QString end = QStringLiteral("<f i=\"%1\" f=\"jan@tlen.pl\" e=\"%2\"/>").arg(withdrawn).arg(entry.event);
        const qsizetype sent = Sent().size();
        const size_t made = transfers->Transfers().size();
        // Behind a question: the first offer's question, cancelled, brings the offer and its
        // withdrawal while it is open; the hook is cleared and yes restored afterwards.
        if (entry.behindAQuestion) {
            host.answer = ZAQ_TRANSFER_ANSWER_CANCEL;
            bool first = true;
            host.whileAsking = [&] {
                if (!std::exchange(first, false))
                    return;
                Receive(offer);
                Receive(end);
            };
            Receive(QStringLiteral("<f i=\"%1\" f=\"ola@tlen.pl\" e=\"1\" s=\"1\" c=\"1\" n=\"first\"/>").arg(++id));
            QCoreApplication::processEvents();
            host.whileAsking = nullptr;
            host.answer = ZAQ_TRANSFER_ANSWER_YES;
        } else {
            // Same read: both elements go in before the read is marked dispatched.
            transfers->OnFilePacket(Element(offer));
            transfers->OnFilePacket(Element(end));
            transfers->OnReadDispatched();
        }
        // Any question deferred to the event loop would have run by now.
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.Questions().filter(QStringLiteral("'w'")).isEmpty())
            << host.Questions().join(u'\n').toStdString();
        EXPECT_EQ(Sent().size(), sent) << Sent().last().toStdString();
        EXPECT_EQ(transfers->Transfers().size(), made);
        // The withdrawal is logged with the offer's id.
        EXPECT_TRUE(
            host.Logged(QStringLiteral("Offer %1 of jan@tlen.pl withdrawn before it was asked").arg(withdrawn)));
    }
}
