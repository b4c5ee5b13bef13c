/*
 * Drives the download dialog against a loopback HTTP server and checks what the user would see:
 * the byte, time and rate texts, the progress computation on a clock the test moves, the status
 * line and the message boxes. It also checks how cancel, close and destroy reach a worker blocked
 * on a silent server. Message boxes, credential prompts and the certificate chooser are replaced
 * by callbacks, so each test runs without input and records what would have been asked. The login
 * and certificate dialogs are also checked on their own.
 */
#include "HttpDownloadDlg.h"

#include "ClientCertDlg.h"
#include "DownloadLoginDlg.h"
#include "FileContents.h"
#include "LoopbackHttpServer.h"
#include "TestAuthority.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One message box the dialog asked for: its text and its button style, such as MB_OK or MB_YESNO.
struct Box
{
    QString text;
    UINT type;
};

// Records the message boxes it would show and answers them as told.
class TestDownloadDlg : public CHttpDownloadDlg
{
public:
    TestDownloadDlg()
    {
        // The lambda takes the place of the real box, so each box is recorded and answered with
        // `answer` instead of waiting for a click.
        SetMessageBoxProc([this](const QString& text, UINT type) {
            boxes.push_back({text, type});
            return answer;
        });
    }

    std::vector<Box> boxes;
    // IDYES by default, so an overwrite question is accepted unless a test sets IDNO.
    int answer = IDYES;
};

// The display calls a ProgressDlg received, in order: each percent; each rate with its elapsed
// milliseconds; and each time left with its seconds, bytes copied and total.
struct Shown
{
    std::vector<int> percents;
    std::vector<std::pair<double, DWORD>> rates;
    std::vector<std::tuple<DWORD, uint64_t, uint64_t>> timesLeft;
};

// Keeps what the progress computation shows, on a clock the test moves.
class ProgressDlg : public CHttpDownloadDlg
{
public:
    ProgressDlg()
    {
        // The dialog's clock now reads only `tick`, which tests move by hand; it starts at 1000
        // ms.
        SetTickSource([this] { return tick; });
    }

    // These overrides collect the values instead of drawing them, so the progress tests need no
    // window.
    void ShowPercent(int percent) override { shown.percents.push_back(percent); }
    void ShowTransferRate(double rate, DWORD elapsed) override { shown.rates.emplace_back(rate, elapsed); }
    void ShowTimeLeft(DWORD seconds, uint64_t copied, uint64_t total) override
    {
        shown.timesLeft.emplace_back(seconds, copied, total);
    }

    DWORD tick = 1000;
    Shown shown;
};

// While the object lives, SSL_CERT_FILE points at the test authority's file, so server
// certificates are checked against that authority; the variable is removed when the object goes.
class ScopedAuthorityFile
{
public:
    explicit ScopedAuthorityFile(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~ScopedAuthorityFile() { unsetenv("SSL_CERT_FILE"); }
};

// Calls `step` on the dialog once it is up and `ready` holds.
void WhenReady(CDialog& dialog, std::function<bool()> ready, std::function<void()> step)
{
    // The timer is a child of the dialog, so it goes away with it if the dialog ends before
    // `ready` holds. Every 10 ms it tests `ready`; once that holds, the timer stops itself before
    // calling `step`, so `step` runs at most once.
    auto* timer = new QTimer(&dialog);
    QObject::connect(timer, &QTimer::timeout, &dialog, [timer, ready = std::move(ready), step = std::move(step)] {
        if (!ready())
            return;
        timer->stop();
        step();
    });
    timer->start(10);
}

QString LabelText(CWnd& dialog, UINT id)
{
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(id));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

class HttpDownloadDlgTest : public ::testing::Test
{
protected:
    QString Local(const QString& name) const { return m_folder.filePath(name); }

    // The URL and file lists are always set together, each with one entry.
    void OneItem(CHttpDownloadDlg& dialog, const std::string& url, const QString& file)
    {
        dialog.m_arrURLs = {QString::fromStdString(url)};
        dialog.m_arrFiles = {file};
    }

    QTemporaryDir m_folder;
};

TEST(HttpDownloadDlgDisplay, ByteCountsTimesAndRates)
{
    // Under 1024 the count stays in bytes, and 1536 gives 1.5 KB. 0xFFFFF is one byte short of
    // 1024×1024, so it still shows in KB as 1024.0; 3145728 is three times 1024×1024 and shows as
    // 3.00 MB.
    const std::vector<std::pair<uint64_t, QString>> bytes = {
        {512, QStringLiteral("512 Bytes")},     {1023, QStringLiteral("1023 Bytes")}, {1536, QStringLiteral("1.5 KB")},
        {0xFFFFF, QStringLiteral("1024.0 KB")}, {3145728, QStringLiteral("3.00 MB")},
    };
    for (const auto& [count, text] : bytes)
        EXPECT_EQ(CHttpDownloadDlg::ByteCountText(count), text) << count;
    // A whole number of minutes drops the seconds part (120 gives "2 min"), but a total of zero
    // still shows "0 sec".
    const std::vector<std::pair<DWORD, QString>> times = {
        {125, QStringLiteral("2 min 5 sec")},
        {120, QStringLiteral("2 min")},
        {59, QStringLiteral("59 sec")},
        {0, QStringLiteral("0 sec")},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(CHttpDownloadDlg::TimeText(seconds), text) << seconds;
    // Rates are given in KB per second. Below 1 they are shown in bytes (0.5 gives 512); 1 and 2.5
    // get two decimals, and 12.3 gets none.
    const std::vector<std::pair<double, QString>> rates = {
        {0.5, QStringLiteral("512 Bytes/Sec")},
        {2.5, QStringLiteral("2.50 KB/Sec")},
        {12.3, QStringLiteral("12 KB/Sec")},
        {1, QStringLiteral("1.00 KB/Sec")},
    };
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(CHttpDownloadDlg::TransferRateText(rate), text) << rate;
    // Time left joins the time text with the copied and total byte texts.
    EXPECT_EQ(CHttpDownloadDlg::TimeLeftText(125, 1536, 3145728),
              QStringLiteral("2 min 5 sec (1.5 KB of 3.00 MB copied)"));
}

TEST(HttpDownloadDlgDisplay, StatusInformationIsReadAsEightBitOrUtf16)
{
    const char narrow[] = "127.0.0.1";
    // The same address given as 8-bit bytes or as UTF-16 yields the same text, with the
    // terminating zero counted in the passed length; no information gives an empty string.
    EXPECT_EQ(CHttpDownloadDlg::StatusInformationText(narrow, sizeof(narrow)), QStringLiteral("127.0.0.1"));
    const char16_t wide[] = u"serwer.test";
    EXPECT_EQ(CHttpDownloadDlg::StatusInformationText(wide, sizeof(wide)), QStringLiteral("serwer.test"));
    EXPECT_EQ(CHttpDownloadDlg::StatusInformationText(nullptr, 0), QString());
}

TEST(HttpDownloadDlgProgress, PercentChangesAreShownAndRateAndTimeLeftWaitForASecond)
{
    ProgressDlg dialog;
    // The first report, at tick 1000, shows 0% and starts the clock. At 1500, 250 of 1000 shows
    // 25%; 251 is still 25% and is not shown again.
    dialog.OnProgress(0, 1, 1000);
    dialog.tick = 1500;
    dialog.OnProgress(250, 1, 1000);
    dialog.OnProgress(251, 1, 1000);
    EXPECT_EQ(dialog.shown.percents, (std::vector<int>{0, 25}));
    // Only 500 ms have passed since the first report, so there is no rate or time left yet.
    EXPECT_TRUE(dialog.shown.rates.empty());

    dialog.tick = 2001;
    dialog.OnProgress(500, 1, 1000);
    EXPECT_EQ(dialog.shown.percents, (std::vector<int>{0, 25, 50}));
    ASSERT_EQ(dialog.shown.rates.size(), 1u);
    // At tick 2001 the clock has run 1001 ms since the first report: 500 bytes over 1001 ms gives
    // the rate, and the elapsed value passed along is those same 1001 ms.
    EXPECT_DOUBLE_EQ(dialog.shown.rates[0].first, 500.0 / 1001);
    EXPECT_EQ(dialog.shown.rates[0].second, 1001u);
    // (2001 - 1000) / 500 × (1000 - 500) × 0.001 = 1.001 seconds.
    ASSERT_EQ(dialog.shown.timesLeft.size(), 1u);
    EXPECT_EQ(dialog.shown.timesLeft[0], std::make_tuple(DWORD(1), uint64_t(500), uint64_t(1000)));

    dialog.tick = 2500;
    dialog.OnProgress(600, 1, 1000);
    // At 2500 only 499 ms have passed since the rate shown at 2001.
    EXPECT_EQ(dialog.shown.rates.size(), 1u) << "the next rate waits a second after the last";
}

TEST(HttpDownloadDlgProgress, ResumeOffsetCountsAndAnEmptyFileIsComplete)
{
    ProgressDlg resumed;
    resumed.m_nResumeOffset = 1000;
    // The offset counts as bytes already held: (1000 + 500) / 2000 is 75%.
    resumed.OnProgress(500, 1, 2000);
    EXPECT_EQ(resumed.shown.percents, std::vector<int>{75});

    ProgressDlg empty;
    // A total of zero counts as complete, 100%, rather than being divided by.
    empty.OnProgress(0, 1, 0);
    EXPECT_EQ(empty.shown.percents, std::vector<int>{100});
}

TEST(HttpDownloadDlgProgress, WithoutALengthNothingIsEverShown)
{
    ProgressDlg dialog;
    for (int step = 0; step < 5; ++step) {
        // With the length flagged unknown, nothing at all is shown, even though two simulated
        // seconds pass between reports.
        dialog.OnProgress(static_cast<uint64_t>(step) * 1000, 0, 0);
        dialog.tick += 2000;
    }
    EXPECT_TRUE(dialog.shown.percents.empty());
    EXPECT_TRUE(dialog.shown.rates.empty());
    EXPECT_TRUE(dialog.shown.timesLeft.empty());
}

TEST(HttpDownloadDlgProgress, StartTickIsKeptAcrossItems)
{
    ProgressDlg dialog;
    dialog.OnProgress(0, 1, 1000);
    dialog.OnItemStart();
    dialog.tick = 3000;
    // The new item's report passes its own total, 4000, while the clock still runs from tick 1000.
    dialog.OnProgress(1000, 1, 4000);
    // The second item's time left counts from the first report of the first item: 2000 / 1000 × 3000 × 0.001.
    ASSERT_EQ(dialog.shown.timesLeft.size(), 1u);
    EXPECT_EQ(std::get<0>(dialog.shown.timesLeft[0]), 6u);
}

TEST_F(HttpDownloadDlgTest, FinishedDownloadEndsWithOkAndShowsItsProgress)
{
    LoopbackHttpServer server;
    const std::string content(5000, 'z');
    server.ServeFile("/dir/update.cab", content);
    TestDownloadDlg dialog;
    OneItem(dialog, server.Address("/dir/update.cab"), Local("update.cab"));
    // With a valid address, Create starts the worker. The dialog hides itself when done, which
    // ends the loop below; the loop is bounded to 5 seconds.
    ASSERT_TRUE(dialog.Create(CHttpDownloadDlg::IDD));
    dialog.ShowWindow(SW_SHOW);
    QElapsedTimer waited;
    waited.start();
    while (dialog.isVisible() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // This lets any pending updates reach the window before the labels are read.
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_TRUE(ReadFile(Local("update.cab")).toStdString() == content);
    // The title and labels keep their last state after the dialog hides: the file name taken from
    // the URL, the item count, and the server the address named.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("100% of update.cab Completed"));
    EXPECT_EQ(LabelText(dialog, CHttpDownloadDlg::IDC_FILECOUNT), QStringLiteral("1 of 1"));
    EXPECT_EQ(LabelText(dialog, CHttpDownloadDlg::IDC_FILESTATUS), QStringLiteral("update.cab from 127.0.0.1"));
    EXPECT_EQ(LabelText(dialog, CHttpDownloadDlg::IDC_STATUS), QStringLiteral("Retrieving the file"));
    auto* bar = qobject_cast<QProgressBar*>(dialog.GetDlgItem(CHttpDownloadDlg::IDC_PROGRESS1));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 100);
    dialog.DestroyWindow();
}

TEST_F(HttpDownloadDlgTest, ConnectionStepsReachTheStatusLine)
{
    TestDownloadDlg dialog;
    // An address the dialog refuses keeps the worker from starting.
    OneItem(dialog, "ftp://unused", QString());
    ASSERT_TRUE(dialog.Create(CHttpDownloadDlg::IDD));
    // Status information is passed as an 8-bit string, with its terminating zero counted in the
    // length.
    char address[] = "127.0.0.1";
    const std::vector<std::pair<DWORD, QString>> steps = {
        {INTERNET_STATUS_RESOLVING_NAME, QStringLiteral("Resolving name: 127.0.0.1")},
        {INTERNET_STATUS_NAME_RESOLVED, QStringLiteral("Resolved name to 127.0.0.1")},
        {INTERNET_STATUS_CONNECTING_TO_SERVER, QStringLiteral("Connecting to 127.0.0.1")},
        {INTERNET_STATUS_CONNECTED_TO_SERVER, QStringLiteral("Connected to 127.0.0.1")},
        {INTERNET_STATUS_REDIRECT, QStringLiteral("Redirecting to 127.0.0.1")},
        {INTERNET_STATUS_HANDLE_CLOSING, QStringLiteral("Redirecting to 127.0.0.1")},
    };
    for (const auto& [status, text] : steps) {
        // Called directly on the test thread with a null handle; the status line is built from the
        // status and the information alone.
        dialog.OnStatusCallback(nullptr, 0, status, address, sizeof(address));
        QApplication::processEvents();
        EXPECT_EQ(LabelText(dialog, CHttpDownloadDlg::IDC_STATUS), text) << status;
    }
    dialog.DestroyWindow();
}

TEST_F(HttpDownloadDlgTest, DoModalAnswersOkAfterEveryItemArrived)
{
    LoopbackHttpServer server;
    server.ServeFile("/a", "first");
    server.ServeFile("/b", "second");
    TestDownloadDlg dialog;
    dialog.m_arrURLs = {QString::fromStdString(server.Address("/a")), QString::fromStdString(server.Address("/b"))};
    dialog.m_arrFiles = {Local("a"), Local("b")};
    // IDOK comes only after both items arrived; the second file is read to show it was written
    // too.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_EQ(ReadFile(Local("b")), "second");
}

TEST_F(HttpDownloadDlgTest, ErrorIsShownOnceThenTheDialogCancels)
{
    LoopbackHttpServer server(404);
    TestDownloadDlg dialog;
    OneItem(dialog, server.Address("/missing"), Local("missing"));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // There is exactly one box, with only an OK button, and no file is left, since none existed
    // before.
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text,
              QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:404"));
    EXPECT_EQ(dialog.boxes[0].type, CHttpDownloadDlg::MB_OK);
    EXPECT_FALSE(QFile::exists(Local("missing")));
}

TEST_F(HttpDownloadDlgTest, CancelPressedTwiceAbortsOnceAndShowsNoBox)
{
    LoopbackHttpServer server;
    // The server takes the request and never answers, so the worker stays blocked in the engine
    // until the cancel closes its handles.
    server.StaySilent();
    TestDownloadDlg dialog;
    OneItem(dialog, server.Address("/quiet"), Local("quiet"));
    QString statusAfterCancel;
    bool buttonEnabled = true;
    QElapsedTimer sinceCancel;
    WhenReady(
        dialog, [&] { return server.RequestCount() > 0; },
        [&] {
            dialog.SendMessage(WM_COMMAND, IDCANCEL);
            sinceCancel.start();
            statusAfterCancel = LabelText(dialog, CHttpDownloadDlg::IDC_STATUS);
            // The second cancel arrives after the first abort has begun. It must neither show a
            // box nor abort again, and the button is already disabled by then.
            dialog.SendMessage(WM_COMMAND, IDCANCEL);
            buttonEnabled = dialog.GetDlgItem(IDCANCEL)->isEnabled();
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Under 1.5 s from the first cancel to the end of DoModal shows the blocked worker was woken,
    // not left to time out.
    EXPECT_LT(sinceCancel.elapsed(), 1500);
    EXPECT_EQ(statusAfterCancel, QStringLiteral("Aborting transfer"));
    EXPECT_FALSE(buttonEnabled);
    EXPECT_TRUE(dialog.boxes.empty());
    // The aborted flag stays set after the dialog ends.
    EXPECT_NE(dialog.IsAborted(), 0);
    EXPECT_FALSE(QFile::exists(Local("quiet")));
}

TEST_F(HttpDownloadDlgTest, ClosingTheWindowReachesAWorkerOnASilentServer)
{
    LoopbackHttpServer server;
    server.StaySilent();
    TestDownloadDlg dialog;
    OneItem(dialog, server.Address("/quiet"), Local("quiet"));
    QElapsedTimer sinceClose;
    WhenReady(
        dialog, [&] { return server.RequestCount() > 0; },
        [&] {
            sinceClose.start();
            // WM_CLOSE takes the same way out as cancel: IDCANCEL, quickly and without a box.
            dialog.SendMessage(WM_CLOSE);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_LT(sinceClose.elapsed(), 1500);
    EXPECT_TRUE(dialog.boxes.empty());
}

TEST_F(HttpDownloadDlgTest, DestroyingTheWindowWhileTheWorkerWaitsEndsTheWaitQuickly)
{
    LoopbackHttpServer server;
    server.StaySilent();
    TestDownloadDlg dialog;
    OneItem(dialog, server.Address("/quiet"), Local("quiet"));
    ASSERT_TRUE(dialog.Create(CHttpDownloadDlg::IDD));
    ASSERT_TRUE(server.WaitForRequest(2s));
    QElapsedTimer destroying;
    destroying.start();
    // DestroyWindow with no cancel first must still end the worker's wait; the 1.5 s bound shows
    // it does not wait for a network timeout.
    dialog.DestroyWindow();
    EXPECT_LT(destroying.elapsed(), 1500);
}

TEST_F(HttpDownloadDlgTest, ExistingFileIsReplacedOnlyAfterTheQuestion)
{
    LoopbackHttpServer server;
    server.ServeFile("/f", "new content");
    const QString question =
        QStringLiteral("The file '%1' already exists.\nDo you want to replace it?").arg(Local("f"));

    // An old file with different content makes the overwrite question come up.
    WriteFile(Local("f"), "old content");
    TestDownloadDlg refused;
    refused.answer = CHttpDownloadDlg::IDNO;
    OneItem(refused, server.Address("/f"), Local("f"));
    EXPECT_EQ(refused.DoModal(), IDCANCEL);
    ASSERT_EQ(refused.boxes.size(), 1u);
    EXPECT_EQ(refused.boxes[0].text, question);
    EXPECT_EQ(refused.boxes[0].type, CHttpDownloadDlg::MB_YESNO);
    EXPECT_EQ(ReadFile(Local("f")), "old content");
    // No request was made, so the question is asked before the server is contacted; a No answer
    // leaves the old file as it was.
    EXPECT_EQ(server.RequestCount(), 0u);

    TestDownloadDlg accepted;
    OneItem(accepted, server.Address("/f"), Local("f"));
    EXPECT_EQ(accepted.DoModal(), IDOK);
    // The one box is the same question, answered with the default IDYES.
    EXPECT_EQ(accepted.boxes.size(), 1u);
    EXPECT_EQ(ReadFile(Local("f")), "new content");

    TestDownloadDlg resumed;
    OneItem(resumed, server.Address("/f"), Local("f"));
    // The file already starts with "new " from the step before, so resuming at byte 4 yields "new
    // content" again.
    resumed.m_nResumeOffset = 4;
    EXPECT_EQ(resumed.DoModal(), IDOK);
    EXPECT_TRUE(resumed.boxes.empty()) << "a resumed file is not asked about";
    EXPECT_EQ(ReadFile(Local("f")), "new content");
}

TEST_F(HttpDownloadDlgTest, UnparsableFirstAddressEndsBeforeAnyNetworkActivity)
{
    TestDownloadDlg dialog;
    dialog.m_arrURLs = {QStringLiteral("ftp://127.0.0.1/f")};
    dialog.m_arrFiles = {Local("f")};
    // An ftp address ends the dialog without any box, unlike a server error, which gets one.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_FALSE(QFile::exists(Local("f")));
}

TEST_F(HttpDownloadDlgTest, CredentialsPromptSendsAgainOrCancels)
{
    LoopbackHttpServer server;
    server.RequireBasic("anna", "tajne");
    server.ServeFile("/p", "private");

    TestDownloadDlg given;
    OneItem(given, server.Address("/p"), Local("p"));
    std::vector<DWORD> asked;
    // The callback takes the place of the login dialog. It is asked once, with status 401, and the
    // names it fills in let the request go again.
    given.SetCredentialsProc([&](DWORD status, QString& user, QString& password) {
        asked.push_back(status);
        user = QStringLiteral("anna");
        password = QStringLiteral("tajne");
        return true;
    });
    EXPECT_EQ(given.DoModal(), IDOK);
    EXPECT_EQ(asked, std::vector<DWORD>{401});
    EXPECT_EQ(ReadFile(Local("p")), "private");

    TestDownloadDlg cancelled;
    OneItem(cancelled, server.Address("/p"), Local("q"));
    // Refusing the prompt ends the run; the one box shown carries the abort text, not the 401
    // error.
    cancelled.SetCredentialsProc([](DWORD, QString&, QString&) { return false; });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    ASSERT_EQ(cancelled.boxes.size(), 1u);
    EXPECT_EQ(cancelled.boxes[0].text, QStringLiteral("Aborting transfer"));
    EXPECT_FALSE(QFile::exists(Local("q")));
}

TEST_F(HttpDownloadDlgTest, LoginDialogNeverShowsThePasswordBack)
{
    CDownloadLoginDlg dialog;
    dialog.m_strUser = QStringLiteral("anna");
    dialog.m_strPassword = QStringLiteral("tajne");
    // The dialog is created with a password already set, yet the password edit starts empty while
    // the user name is shown.
    ASSERT_TRUE(dialog.Create(QStringLiteral("DownloadLogin")));
    auto* user = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDownloadLoginDlg::IDC_USER));
    auto* password = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDownloadLoginDlg::IDC_PASSWORD));
    ASSERT_NE(user, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("anna"));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText(QStringLiteral("nowe"));
    // OK copies the edit's new text back into m_strPassword.
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(dialog.m_strPassword, QStringLiteral("nowe"));
    dialog.DestroyWindow();
}

TEST_F(HttpDownloadDlgTest, ChosenClientCertificateIsPresented)
{
    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    const TestAuthority::Server serverCertificate = authority.Issue("server", "127.0.0.1");
    const TestAuthority::Server client = authority.Issue("client", "zaq client");
    LoopbackHttpServer server(LoopbackHttpServer::Tls{serverCertificate.certificateFile, serverCertificate.keyFile,
                                                      true, authority.AuthorityFile()});
    server.ServeFile("/c", "for certified clients");

    TestDownloadDlg dialog;
    OneItem(dialog, server.Address("/c"), Local("c"));
    int asked = 0;
    // The chooser is driven directly: the certificate and key paths are typed in, OK loads them,
    // and the certificate TakeCertificate returns is handed back to the dialog's certificate step.
    // That step is asked exactly once.
    dialog.SetCertificateProc([&] {
        ++asked;
        CClientCertDlg chooser;
        chooser.Create(QStringLiteral("ClientCertificate"));
        qobject_cast<QLineEdit*>(chooser.GetDlgItem(CClientCertDlg::IDC_CERTIFICATE))
            ->setText(QString::fromStdString(client.certificateFile));
        qobject_cast<QLineEdit*>(chooser.GetDlgItem(CClientCertDlg::IDC_KEY))
            ->setText(QString::fromStdString(client.keyFile));
        chooser.SendMessage(WM_COMMAND, IDOK);
        PCCERT_CONTEXT chosen = chooser.TakeCertificate();
        chooser.DestroyWindow();
        return chosen;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadFile(Local("c")), "for certified clients");
}

TEST_F(HttpDownloadDlgTest, CertificateChooserRefusesAKeyOfAnotherCertificate)
{
    TestAuthority authority;
    const TestAuthority::Server first = authority.Issue("first", "zaq client");
    const TestAuthority::Server second = authority.Issue("second", "zaq client");
    CClientCertDlg chooser;
    ASSERT_TRUE(chooser.Create(QStringLiteral("ClientCertificate")));
    qobject_cast<QLineEdit*>(chooser.GetDlgItem(CClientCertDlg::IDC_CERTIFICATE))
        ->setText(QString::fromStdString(first.certificateFile));
    qobject_cast<QLineEdit*>(chooser.GetDlgItem(CClientCertDlg::IDC_KEY))
        ->setText(QString::fromStdString(second.keyFile));
    chooser.SendMessage(WM_COMMAND, IDOK);
    // A key belonging to another certificate is refused: no certificate comes out, and the error
    // label is filled in.
    EXPECT_EQ(chooser.TakeCertificate(), nullptr);
    EXPECT_FALSE(LabelText(chooser, CClientCertDlg::IDC_ERROR).isEmpty());
    chooser.DestroyWindow();
}

} // namespace
