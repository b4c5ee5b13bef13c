// The window of phone functions of pagerly.plug: reading the simulated phone's stored messages through the menu item,
// the page's commands and the reading window, and writing the chosen ones into the archive.
#include "PagerlyFixture.h"
#include "StoredPdus.h"

#include "FunctionManager.h"

#include "ComboBox.h"
#include "ListCtrl.h"
#include "MessageBoxes.h"
#include "Wnd.h"
#include "mortar/Base64.h"

#include "zaq/zaqArchive.h"
#include "zaq/zaqMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cstring>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A stored message PDU handed to the simulated phone through Stored; the tests expect its row to
// read "Orange|2025-01-17 15:44:05|hello".
const std::string kHelloFromOrange = "07918406010013F0040BD04F79D87D2E0300005210715144508005E8329BFD06";
// The longest the reading window waits for its stopped worker: a worker that ends when stopped, as one awaiting the
// phone does within 20 ms, lets the stop return well before it.
constexpr int kStopWaitMs = 500;

// A copy of one entry the plug-in hands to "Arch/WriteSMS", with the UTF-16 strings turned into
// QString so they outlive the call.
struct ArchivedSms
{
    QString text;
    QString extra;
    QString number;
    int32_t flags;
    int64_t time;
};

// Service callbacks are plain functions that capture nothing, so what they record lives in these
// globals; this one stays null until the plug-in registers "GSM/Access", and SetUp resets it
// before each test.
zaqMenuProc s_openAccess = nullptr;
// Points at the fixture's vector from SetUp to TearDown; WriteSms dereferences it, so writes to
// the archive are only expected while a test runs.
std::vector<ArchivedSms>* s_archived = nullptr;
// What WriteSms answers; 0 lets every write succeed, while the last archive check sets 1 and then
// expects an error box counting every write as failed.
zaqResult s_writeAnswer = 0;

// Stands in for "ZAQ/Menu/Add": it keeps the procedure of the "GSM/Access" item only, ignores
// every other item and always answers 0.
zaqResult AddMenuItem(zaqWParam wParam, zaqLParam, void*)
{
    const auto* item = reinterpret_cast<const zaqMenuItem*>(wParam);
    if (QString::fromUtf16(item->itemId) == u"GSM/Access")
        s_openAccess = item->proc;
    return 0;
}

// Stands in for "Arch/WriteSMS": it appends a copy of the entry passed in wParam and answers
// s_writeAnswer.
zaqResult WriteSms(zaqWParam wParam, zaqLParam, void*)
{
    const auto* entry = reinterpret_cast<const zaqSmsArchiveEntry*>(wParam);
    s_archived->push_back({QString::fromUtf16(entry->text), QString::fromUtf16(entry->extra),
                           QString::fromUtf16(entry->phoneNumber), entry->flags, entry->time});
    return s_writeAnswer;
}

// Builds one profile element whose config is the Base64 of the block; a profile with another guid
// is refused as another transport (see ProfilesOfOtherTransportsAndShortBlocksAreRefused).
QString ProfileXml(const char* name, const QByteArray& block)
{
    return QStringLiteral("<profile name=\"%1\" guid=\"07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1\"><config>%2</config>"
                          "</profile>")
        .arg(QString::fromUtf8(name), lutBase64Encode(block.constData(), static_cast<size_t>(block.size())));
}

// The raw bytes of the link configuration that ComPort builds for the port; one test keeps only
// the first 12 bytes to get a block the plug-in rejects.
QByteArray ComPortBlock(int port = 1)
{
    const GsmLinkConfig link = ComPort(port);
    return QByteArray(reinterpret_cast<const char*>(&link), sizeof(link));
}

// A terminal with nothing behind it: what is written to it is never answered.
class CSilentPort
{
public:
    // Non-blocking, so that Received's read returns at once when nothing waits instead of hanging
    // the test.
    CSilentPort() : m_master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        // The slave side can be opened by its path only after grantpt and unlockpt; if either
        // fails the master is closed and -1 makes IsOpen false.
        if (m_master >= 0 && (grantpt(m_master) != 0 || unlockpt(m_master) != 0)) {
            close(m_master);
            m_master = -1;
        }
    }
    ~CSilentPort()
    {
        if (m_master >= 0)
            close(m_master);
    }
    CSilentPort(const CSilentPort&) = delete;
    CSilentPort& operator=(const CSilentPort&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    // The slave's path, which the stop test gives the plug-in as serial port 1; the test asserts
    // IsOpen before asking for it.
    std::string Path() const { return ptsname(m_master); }
    // Everything written to the terminal so far.
    const std::string& Received()
    {
        char buffer[256];
        // Reads until read returns 0, or -1 once the non-blocking master is empty, and adds to
        // what earlier calls gathered, so a search for "AT\r" still finds it when it came in
        // several pieces.
        for (ssize_t count; (count = read(m_master, buffer, sizeof(buffer))) > 0;)
            m_received.append(buffer, static_cast<size_t>(count));
        return m_received;
    }

private:
    int m_master;
    std::string m_received;
};

// An empty array when the file cannot be opened.
QByteArray ReadProcFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The threads that bear the program's name: those started without a name of their own, as the reading's worker is
// (Qt's threads name themselves).
int UnnamedThreadCount()
{
    // The comm files end in a newline, and each thread's file is compared with this one byte for
    // byte, newline included.
    const QByteArray programName = ReadProcFile(QStringLiteral("/proc/self/comm"));
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // Each directory under /proc/self/task stands for one thread of the process.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += ReadProcFile(tasks.filePath(task + QStringLiteral("/comm"))) == programName ? 1 : 0;
    return count;
}

// Only visible windows count, so a closed window yields null; a visible window with the title that
// is not a CWnd also yields null.
CWnd* TopWindow(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title)
            return dynamic_cast<CWnd*>(widget);
    return nullptr;
}

class AccessWindowTest : public PagerlyFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first; the two services are added before any Start, so the
        // plug-in's menu registration reaches AddMenuItem.
        PagerlyFixture::SetUp();
        s_archived = &archived;
        s_writeAnswer = 0;
        s_openAccess = nullptr;
        g_pFunctionManager->AddService(u"ZAQ/Menu/Add", AddMenuItem);
        g_pFunctionManager->AddService(u"Arch/WriteSMS", WriteSms);
        // Message boxes are recorded as "title|text|icon" rather than shown; the icon is the
        // QMessageBox::Icon number, 1 for Information and 3 for Critical.
        SetMessageBoxProc([this](QWidget*, const QString& text, const QString& title, QMessageBox::Icon icon) {
            boxes << QStringLiteral("%1|%2|%3").arg(title, text).arg(static_cast<int>(icon));
        });
    }
    void TearDown() override
    {
        PagerlyFixture::TearDown();
        SetMessageBoxProc(nullptr);
        // Cleared so that no pointer to this fixture's vector outlives the test.
        s_archived = nullptr;
    }

    void StartWithProfiles(const QString& profiles)
    {
        // The profiles are written before Start so the plug-in finds them when it starts; the
        // assertion only leaves this helper, and the test then stops at its next ASSERT.
        WriteProfiles(("<profiles>" + profiles + "</profiles>").toUtf8());
        Start();
        ASSERT_NE(s_openAccess, nullptr);
    }
    CWnd* OpenAccess()
    {
        // Calling the captured menu procedure with null arguments shows the window, or the one
        // already shown, which is then found by its title.
        s_openAccess(nullptr, nullptr, nullptr);
        return TopWindow(QStringLiteral("Komunikacja z telefonem GSM"));
    }
    CListCtrl* List(CWnd& access) { return access.findChild<CListCtrl*>(); }
    // The list's parent is the page that takes the commands 1000, 1001 and 1002.
    CWnd* Page(CWnd& access) { return dynamic_cast<CWnd*>(List(access)->parentWidget()); }
    // The reading window, CWndModemConfig, is found by its title.
    CWnd* Reading() { return TopWindow(QStringLiteral("Ustawienia")); }
    QString Status(CWnd& reading)
    {
        // Control 2009 holds the run's status; an empty string when that control is no label.
        const auto* label = qobject_cast<QLabel*>(reading.GetDlgItem(2009));
        return label != nullptr ? label->text() : QString();
    }
    QAbstractButton* CloseButton(CWnd& reading)
    {
        // IDCANCEL is the "Zamknij" button; its wrapper's GetControl gives the Qt button that a
        // test can click.
        auto* button = dynamic_cast<CWnd*>(reading.GetDlgItem(IDCANCEL));
        return button != nullptr ? dynamic_cast<QAbstractButton*>(button->GetControl()) : nullptr;
    }
    // The lines of the phone code that hold the text.
    QStringList GsmLines(const QString& text) { return log.LinesWithTag(QStringLiteral("SMSX")).filter(text); }
    // All three enabled marks a run that ended with the reading window still open; 2008 is the
    // profile combo box.
    bool ControlsEnabled(CWnd& reading)
    {
        return reading.GetDlgItem(IDOK)->isEnabled() && reading.GetDlgItem(IDCANCEL)->isEnabled() &&
               reading.GetDlgItem(2008)->isEnabled();
    }
    // Starts reading the phone of the profile with that index; the reading window, or null when it did not open.
    CWnd* StartReading(CWnd& access, int profile = 0)
    {
        // Command 1000 opens the reading window; a profile is chosen in combo 2008 and IDOK starts
        // the run, without waiting for it to end.
        Page(access)->SendMessage(WM_COMMAND, 1000, 0);
        CWnd* reading = Reading();
        if (reading == nullptr)
            return nullptr;
        dynamic_cast<CComboBox*>(reading->GetDlgItem(2008))->SetCurSel(profile);
        reading->SendMessage(WM_COMMAND, IDOK, 0);
        return reading;
    }
    // Reads the phone of the profile with that index; the reading window when it stayed open, else null.
    CWnd* ReadPhone(CWnd& access, int profile = 0)
    {
        CWnd* reading = StartReading(access, profile);
        if (reading == nullptr)
            return nullptr;
        // Waits up to 60 s either for the window to close, as after a successful run, or for its
        // controls to come back after a failed one; asking for Reading again tells the two apart.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Reading() == nullptr || ControlsEnabled(*reading); }, 60000));
        return Reading();
    }
    QStringList Rows(CWnd& access)
    {
        QStringList rows;
        CListCtrl* list = List(access);
        // Columns 1 to 3 (number, time and text) joined by "|"; column 0 is not compared.
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows << list->GetItemText(row, 1) + u'|' + list->GetItemText(row, 2) + u'|' + list->GetItemText(row, 3);
        return rows;
    }
    void Select(CWnd& access, std::initializer_list<int> rows)
    {
        // Adds to the selection without clearing it; tests deselect by calling SetItemState with
        // 0.
        for (const int row : rows)
            List(access)->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }

    std::vector<ArchivedSms> archived;
    QStringList boxes;
};

// One script line for the simulated phone storing the PDU at index 1 of the memory, e.g.
// Stored("SM", p) gives "stored SM 1 p\n".
std::string Stored(const char* memory, const std::string& pdu)
{
    return std::string("stored ") + memory + " 1 " + pdu + "\n";
}

} // namespace

TEST_F(AccessWindowTest, TheMenuItemShowsOneWindowMadeAgainAfterClosing)
{
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
    CWnd* first = OpenAccess();
    ASSERT_NE(first, nullptr);
    // A second use of the menu item gives the same window, not a new one.
    EXPECT_EQ(OpenAccess(), first);
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += widget->isVisible() && widget->windowTitle() == u"Komunikacja z telefonem GSM" ? 1 : 0;
    EXPECT_EQ(shown, 1);
    ASSERT_NE(List(*first), nullptr);
    // Enter and Escape on the list do nothing, since the page's OnOK and OnCancel are empty.
    for (const UINT key : {VK_RETURN, VK_ESCAPE}) {
        QTest::keyClick(List(*first), key == VK_RETURN ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_TRUE(Page(*first)->isVisible()) << key;
    }
    first->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(TopWindow(QStringLiteral("Komunikacja z telefonem GSM")), nullptr);
    // After IDOK closed the first window, the menu item builds a new one with its list shown.
    CWnd* again = OpenAccess();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(List(*again), nullptr);
    EXPECT_TRUE(List(*again)->isVisible());
}

TEST_F(AccessWindowTest, TheListShowsEveryColumnWholeAsFarAsTheScreenAllows)
{
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
    CWnd* access = OpenAccess();
    ASSERT_NE(access, nullptr);
    CListCtrl* list = List(*access);
    // Rows enough for the list's vertical scroll bar, which must not push the last column out of sight.
    for (int row = 0; row < 60; ++row)
        list->InsertItem(row, QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->verticalScrollBar()->isVisible(); }, 30000));
    const int widest = access->screen()->availableGeometry().width();
    EXPECT_LE(access->width(), widest);
    // A viewport narrower than the header means some column is cut, which is accepted only when
    // the window already fills the screen's width.
    if (list->viewport()->width() < list->header()->length()) {
        EXPECT_EQ(access->width(), widest) << "only a narrow screen leaves columns out of sight";
    }
}

TEST_F(AccessWindowTest, MemoriesAreListedAsThePhoneAllows)
{
    struct Case
    {
        std::string script;
        std::vector<std::string> listings; // the memories selected before each AT+CMGL
        int rows;
    };
    // Accepted MT memory gives one listing holding both messages; refused MT lists ME and SM one
    // after the other; refused MT and ME leaves SM alone, with one row.
    const Case cases[] = {
        {Stored("ME", kHelloFromOrange) + Stored("SM", kHelloFromOrange), {"MT"}, 2},
        {"refuse-memory MT\n" + Stored("ME", kHelloFromOrange) + Stored("SM", kHelloFromOrange), {"ME", "SM"}, 2},
        {"refuse-memory MT ME\nmode text\n" + Stored("SM", kHelloFromOrange), {"SM"}, 1},
    };
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StartPhone(c.script);
        CWnd* access = OpenAccess();
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(ReadPhone(*access), nullptr) << "the reading window ends after a successful run";
        EXPECT_EQ(Rows(*access).size(), c.rows);
        std::vector<std::string> listed;
        std::string memory;
        for (const std::string& command : PhoneLines("command ")) {
            // "AT+CPMS=" has 8 characters and a quote follows, so characters 9 and 10 name the
            // memory: AT+CPMS="SM" gives "SM".
            if (command.rfind("AT+CPMS=", 0) == 0)
                memory = command.substr(9, 2);
            // Each listing command records the memory selected last before it.
            if (command == "AT+CMGL=4")
                listed.push_back(memory);
        }
        EXPECT_EQ(listed, c.listings);
        // The phone and its log are reset so that the next case counts only its own commands; the
        // access window stays open and OpenAccess returns it again.
        phone.reset();
        phoneLog.clear();
    }
}

namespace {

// A run that could not tell what the phone holds keeps the rows; one whose phone refused PDU mode or every memory
// empties them.
struct FailedRun
{
    const char* name;
    int profile; // 0: the phone on COM 1, 1: COM 9, where nothing is
    std::string script;
    const char* status;
    int rowsLeft; // of the one read before
};

// Lets gtest print the run's name instead of its bytes in failure messages.
void PrintTo(const FailedRun& run, std::ostream* out)
{
    *out << run.name;
}

constexpr char kNotReached[] = "Nie można połączyć z telefonem.";
constexpr char kListingFailed[] = "Nie można pobrać listy z telefonu.";
constexpr char kFinished[] = "Zakończono.";

// Each run starts after a successful read has left one row; a phone that refuses PDU mode, or
// every memory, ends with kFinished and no rows, every other failure keeps the row.
const FailedRun kFailedRuns[] = {
    {"NoPhoneOnThePort", 1, "", kNotReached, 1},
    {"NoOkToAt", 0, "endless AT RING\n", kNotReached, 1},
    {"PduModeRefused", 0, "mode text-only\n" + Stored("SM", kHelloFromOrange), kFinished, 0},
    {"PduModeUnanswered", 0, "silent AT+CMGF=0\n" + Stored("SM", kHelloFromOrange), kListingFailed, 1},
    {"EveryMemoryRefused", 0, "refuse-memory MT ME SM\n" + Stored("SM", kHelloFromOrange), kFinished, 0},
    {"EveryMemoryUnanswered", 0, "silent AT+CPMS=\"MT\"\n" + Stored("SM", kHelloFromOrange), kListingFailed, 1},
    {"TheSimUnansweredAfterThePhonesMemoryWasRefused", 0,
     "refuse-memory MT ME\nsilent AT+CPMS=\"SM\"\n" + Stored("SM", kHelloFromOrange), kListingFailed, 1},
    {"ListingNeverEnds", 0, "endless AT+CMGL=4 +CMGL: 1,1,,5\n" + Stored("SM", kHelloFromOrange), kListingFailed, 1},
    {"ListingRefused", 0, "refuse-listing MT\n" + Stored("SM", kHelloFromOrange), kListingFailed, 1},
    {"ThePhonesMemoryListedTheSimsRefused", 0, "refuse-memory MT\nrefuse-listing SM\n" + Stored("ME", kHelloFromOrange),
     kListingFailed, 1},
    {"LineLostDuringTheListing", 0, "drip AT+CMGL=4 100\nunplug AT+CMGL=4 500\n", kListingFailed, 1},
    {"LineLostAfterTheMemoryWasRefused", 0, "refuse-memory MT\nunplug AT+CPMS=\"MT\" 0\n", kListingFailed, 1},
};

class AFailedRun : public AccessWindowTest, public testing::WithParamInterface<FailedRun>
{
};

} // namespace

TEST_P(AFailedRun, KeepsTheReadingWindowOpenAndTheRowsUnlessThePhoneRefused)
{
    const FailedRun& run = GetParam();
    // Profile 0 is on COM 1, where the simulated phone is; profile 1 is on COM 9.
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()) + ProfileXml("Brak", ComPortBlock(9)));
    StartPhone(Stored("SM", kHelloFromOrange));
    CWnd* access = OpenAccess();
    ASSERT_NE(access, nullptr);
    ASSERT_EQ(ReadPhone(*access), nullptr);
    ASSERT_EQ(Rows(*access).size(), 1);
    // The first phone is dropped; an empty script starts no phone at all.
    phone.reset();
    if (!run.script.empty())
        StartPhone(run.script);
    CWnd* reading = ReadPhone(*access, run.profile);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(Status(*reading), QString::fromUtf8(run.status));
    EXPECT_TRUE(ControlsEnabled(*reading));
    EXPECT_EQ(Rows(*access).size(), run.rowsLeft);
    // IDCANCEL closes the window that stayed open after the failure.
    reading->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(Reading(), nullptr);
}

// Each instance is named after the run's name field.
INSTANTIATE_TEST_SUITE_P(AccessWindowTest, AFailedRun, testing::ValuesIn(kFailedRuns),
                         [](const testing::TestParamInfo<FailedRun>& info) { return std::string(info.param.name); });

TEST_F(AccessWindowTest, StoppingARunThatAwaitsThePhoneReturnsAtOnceAndLeavesNoThread)
{
    struct Case
    {
        const char* name;
        std::function<void(std::unique_ptr<CPluginEntry>& plugin, CWnd& access)> stop;
    };
    const Case cases[] = {
        {"closing the window",
         [](std::unique_ptr<CPluginEntry>&, CWnd& access) { access.SendMessage(WM_COMMAND, IDOK, 0); }},
        {"unloading the plug-in",
         [](std::unique_ptr<CPluginEntry>& plugin, CWnd&) {
             // Unloading stops the plug-in and then destroys its entry, which is why the loop
             // below checks entry before stopping it again.
             plugin->Stop(zaqLoadByUser);
             plugin.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A port that never answers keeps the worker waiting on the phone.
        CSilentPort port;
        ASSERT_TRUE(port.IsOpen());
        // Points serial port 1 at the pseudo-terminal's slave before the plug-in starts.
        qputenv("ZAQ_SERIAL_PORTS", ("1=" + port.Path()).c_str());
        StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
        CWnd* access = OpenAccess();
        ASSERT_NE(access, nullptr);
        // Counted before the run, so that the check below shows the worker's thread has gone.
        const int threadsBefore = UnnamedThreadCount();
        ASSERT_NE(StartReading(*access), nullptr);
        // Waits until "AT\r" reaches the port, so that the stop comes while the worker is awaiting
        // an answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return port.Received().find("AT\r") != std::string::npos; }, 10000))
            << "the reading never wrote to the port";

        QElapsedTimer stopping;
        stopping.start();
        c.stop(entry, *access);
        // The stop must return before kStopWaitMs, the longest the reading window waits for its
        // worker.
        EXPECT_LT(stopping.elapsed(), kStopWaitMs);
        EXPECT_EQ(Reading(), nullptr);
        // Exactly one "stopped" line and no "did not end" line means the worker ended when
        // stopped.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !GsmLines(QStringLiteral("stopped")).isEmpty(); }, 1000));
        EXPECT_EQ(GsmLines(QStringLiteral("stopped")).size(), 1);
        EXPECT_TRUE(GsmLines(QStringLiteral("did not end")).isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return UnnamedThreadCount() <= threadsBefore; }, 1000))
            << UnnamedThreadCount() << " threads, " << threadsBefore << " before the reading";

        if (entry) {
            entry->Stop(zaqLoadByUser);
            entry.reset();
        }
        // Removes the saved settings so the next case starts the plug-in afresh.
        DeleteRegistry();
    }
}

TEST_F(AccessWindowTest, LongMessagesBecomeOneRowInSequenceOrder)
{
    // Parts 2, 1 and 3 of one long message are stored out of order and shown joined in part order;
    // "48600333444" has 11 digits and so gains "+", while the nine-digit "600111222" does not.
    const std::string script = Stored("SM", StoredDeliver("600111222", "dwa ", 9, 2, 3)) +
                               Stored("SM", StoredDeliver("600111222", "jeden ", 9, 1, 3)) +
                               Stored("SM", StoredDeliver("600111222", "trzy", 9, 3, 3)) +
                               Stored("SM", StoredDeliver("48600333444", "Cześć", 0, 0, 0)) +
                               Stored("SM", StoredSubmit("600555666", "Wysłana"));
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
    StartPhone(script);
    CWnd* access = OpenAccess();
    EXPECT_EQ(ReadPhone(*access), nullptr);
    // Letters such as "ś" show without their marks, and a sent message, which has no time, shows
    // "Brak".
    EXPECT_EQ(Rows(*access), QStringList({"600111222|2025-01-17 15:44:05|jeden dwa trzy",
                                          "+48600333444|2025-01-17 15:44:05|Czesc", "600555666|Brak|Wyslana"}));
}

TEST_F(AccessWindowTest, ChosenRowsAreArchivedWithTheirNumberDirectionTimeAndDetails)
{
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
    StartPhone(Stored("SM", kHelloFromOrange) + Stored("SM", StoredSubmit("48600123456", "Do ciebie")) +
               Stored("SM", StoredDeliver("600123456", "Krótki", 0, 0, 0)) + Stored("SM", StoredSubmit("", "Szkic")));
    CWnd* access = OpenAccess();
    EXPECT_EQ(ReadPhone(*access), nullptr);
    ASSERT_EQ(List(*access)->GetItemCount(), 4);
    // A sent message with an empty number shows "Nieokreślony".
    EXPECT_EQ(List(*access)->GetItemText(3, 1), QStringLiteral("Nieokreślony"));

    CListCtrl* list = List(*access);
    // Clicking row 2 shows its text below the list; the row is then deselected, so no row is
    // selected at all.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(2)).center());
    EXPECT_EQ(access->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("Krotki"));
    List(*access)->SetItemState(2, 0, LVIS_SELECTED | LVIS_FOCUSED);

    // Saving with no row selected writes nothing yet still shows the success box.
    Page(*access)->SendMessage(WM_COMMAND, 1002, 0);
    EXPECT_TRUE(archived.empty());
    EXPECT_EQ(boxes, QStringList({"Zapisano|Operacja ukończona|1"}));

    Select(*access, {0, 1, 2, 3});
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Page(*access)->SendMessage(WM_COMMAND, 1002, 0);
    ASSERT_EQ(archived.size(), 4u);
    EXPECT_EQ(archived[0].text, QStringLiteral("hello"));
    EXPECT_EQ(archived[0].number, QStringLiteral("Orange"));
    // The tests expect flags 1 for a received message and 2 for a sent one.
    EXPECT_EQ(archived[0].flags, 1);
    // The time stored in the message is read as local time.
    EXPECT_EQ(archived[0].time, QDateTime(QDate(2025, 1, 17), QTime(15, 44, 5), Qt::LocalTime).toSecsSinceEpoch());
    EXPECT_EQ(archived[0].extra, QStringLiteral("smsc=\"48601000310\",report=\"0\",mti=\"0x0000\""));
    EXPECT_EQ(archived[1].number, QStringLiteral("+48600123456"));
    EXPECT_EQ(archived[1].flags, 2);
    // A sent message carries no time, so its archive time is taken while saving, at least the
    // moment saving began.
    EXPECT_GE(archived[1].time, before);
    EXPECT_EQ(archived[2].number, QStringLiteral("600123456"));
    EXPECT_EQ(archived[3].number, QStringLiteral("Nieokreślony"));

    s_writeAnswer = 1;
    archived.clear();
    boxes.clear();
    Select(*access, {0, 2});
    for (const int row : {1, 3})
        List(*access)->SetItemState(row, 0, LVIS_SELECTED);
    Page(*access)->SendMessage(WM_COMMAND, 1002, 0);
    EXPECT_EQ(archived.size(), 2u);
    // With every write failing, the error box counts the failures out of the rows tried, 2 of 2,
    // with the Critical icon.
    EXPECT_EQ(boxes, QStringList({"Błąd|Nie zapisano 2 z 2 wiadomości.|3"}));
}

TEST_F(AccessWindowTest, ProfilesOfOtherTransportsAndShortBlocksAreRefused)
{
    // A profile of another transport: no reading window opens, only a box telling that no GSM
    // profile is set.
    StartWithProfiles(QStringLiteral("<profile name=\"Bramka\" guid=\"inna\"><config>QUJD</config></profile>"));
    CWnd* access = OpenAccess();
    Page(*access)->SendMessage(WM_COMMAND, 1000, 0);
    EXPECT_EQ(Reading(), nullptr);
    EXPECT_EQ(boxes, QStringList({"Brak profilu|Aby uzyć tej funkcji musisz miec ustawiony przynajmniej jeden profil "
                                  "dla tego transportu GSM.|3"}));
    // The plug-in is stopped and the settings removed before it starts again with the second
    // profile list.
    entry->Stop(zaqLoadByUser);
    entry.reset();
    DeleteRegistry();

    // A block cut to 12 bytes still opens the reading window, but the run reports a bad
    // configuration and gives the controls back.
    StartWithProfiles(ProfileXml("Krótki", ComPortBlock().left(12)));
    access = OpenAccess();
    Page(*access)->SendMessage(WM_COMMAND, 1000, 0);
    CWnd* reading = Reading();
    ASSERT_NE(reading, nullptr);
    reading->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Status(*reading), QStringLiteral("Błędna konfiguracja profilu."));
    EXPECT_TRUE(ControlsEnabled(*reading));
}

TEST_F(AccessWindowTest, ClosingTheReadingWindowStopsARunThatNeverEndsAndKeepsTheRows)
{
    struct Case
    {
        const char* name;
        std::function<void(CWnd& reading, QAbstractButton& closeButton)> close;
    };
    const Case cases[] = {
        {"Zamknij", [](CWnd&, QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }},
        {"Escape",
         [](CWnd&, QAbstractButton& button) {
             // The focus is put on the button so that Escape reaches the dialog.
             button.setFocus();
             QTest::keyClick(&button, Qt::Key_Escape);
         }},
        {"the window's close", [](CWnd& reading, QAbstractButton&) { reading.close(); }},
    };
    StartWithProfiles(ProfileXml("Telefon", ComPortBlock()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPhone(Stored("SM", kHelloFromOrange));
        CWnd* access = OpenAccess();
        EXPECT_EQ(ReadPhone(*access), nullptr);
        phone.reset();
        phoneLog.clear();
        // A byte every 200 ms in answer to AT: the silence time-out of 3 s never comes.
        StartPhone("drip AT 200\n");
        CWnd* reading = StartReading(*access);
        if (reading == nullptr) {
            ADD_FAILURE() << "no reading window";
            continue;
        }
        // The run is known to be in the middle of connecting once the phone has begun dripping and
        // the status reads "Łączenie...".
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !PhoneLines("dripping begins").empty() && Status(*reading) == u"Łączenie..."; }, 30000))
            << Status(*reading).toStdString();
        QAbstractButton* closeButton = CloseButton(*reading);
        if (closeButton == nullptr) {
            ADD_FAILURE() << "no \"Zamknij\"";
            continue;
        }
        // The log is cleared so that only the lines written by this stop are counted.
        log.lines.clear();

        QElapsedTimer stopping;
        stopping.start();
        c.close(*reading, *closeButton);
        EXPECT_LT(stopping.elapsed(), kStopWaitMs);
        EXPECT_EQ(Reading(), nullptr);
        // Stopping a run keeps the row read before it.
        EXPECT_EQ(Rows(*access), QStringList({"Orange|2025-01-17 15:44:05|hello"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !GsmLines(QStringLiteral("stopped")).isEmpty(); }, 1000));
        EXPECT_EQ(GsmLines(QStringLiteral("stopped")).size(), 1);
        EXPECT_TRUE(GsmLines(QStringLiteral("did not end")).isEmpty());
        phone.reset();
        phoneLog.clear();
    }
}
