/*
 * Checks the host's set-status window, the window for authorization requests, per-account
 * set-status windows reached through services, and the account choice dialog. Results come back
 * through plain function callbacks, so each one is recorded in a global vector and inspected after
 * the action. The status record is checked byte by byte at fixed offsets. The AccountWindows
 * fixture adds two accounts and a sound hook, then calls services through g_pFunctionManager.
 * Modal dialogs are driven from zero-delay timers that run inside DoModal's loop.
 */
#include "ControlTexts.h"
#include "DescriptionManager.h"
#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "WndAuthorization.h"
#include "WndProtoSelect.h"
#include "WndSetStatus.h"

#include "ListCtrl.h"
#include "DialogClicks.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a status callback received: the record's bytes and the description it pointed at.
struct Choice
{
    // Keeps the whole record as it was received, so its layout can be checked after the call.
    std::vector<unsigned char> bytes;
    QString description;
};
// Filled by RecordChoice and cleared in SetStatusWindow::SetUp.
std::vector<Choice> g_choices;

// Copies exactly sizeof(zaqStatusChoice) bytes and turns the description into a QString during the
// call, so nothing is read through the record's pointer later. Always returns 0.
zaqResult RecordChoice(zaqStatusChoice* choice, zaqLParam)
{
    Choice kept;
    const auto* bytes = reinterpret_cast<const unsigned char*>(choice);
    kept.bytes.assign(bytes, bytes + sizeof(zaqStatusChoice));
    kept.description = choice->description != nullptr ? QString::fromUtf16(choice->description) : QString();
    g_choices.push_back(kept);
    return 0;
}

// Reads a field at a byte offset with memcpy, which avoids unaligned or type-punned reads. The
// caller must keep offset plus sizeof(Field) inside the vector.
template <typename Field> Field At(const std::vector<unsigned char>& bytes, size_t offset)
{
    Field value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// True when every byte in the half-open range [from, to) is zero. An empty range gives true.
bool ZeroBetween(const std::vector<unsigned char>& bytes, size_t from, size_t to)
{
    for (size_t index = from; index < to; ++index)
        if (bytes[index] != 0)
            return false;
    return true;
}

// The host's own set-status window: "Ustaw stan", 1024 characters, statuses 1 to 7.
class SetStatusWindow : public testing::Test
{
protected:
    // The window is set up through its public members before Create, then FillStatusList lists
    // statuses 1 to 7.
    void SetUp() override
    {
        g_choices.clear();
        descriptions.SetDescriptions({QStringLiteral("w pracy"), QStringLiteral("na obiedzie")});
        g_pDescriptionManager = &descriptions;
        window.m_pCallback = RecordChoice;
        window.m_strCaption = QStringLiteral("Ustaw stan");
        window.m_nDescriptionLimit = 1024;
        for (int32_t status = 1; status <= 7; ++status)
            window.m_statuses.push_back(status);
        window.Create(CWndSetStatus::IDD, nullptr);
        window.FillStatusList();
    }
    void TearDown() override { g_pDescriptionManager = nullptr; }

    QTemporaryDir folder;
    CDescriptionManager descriptions{folder.filePath(QStringLiteral("descs.xml"))};
    CWndSetStatus window;
};

TEST_F(SetStatusWindow, OffersTheStatusesByNameAndCountsTheDescriptionAgainstTheLimit)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ustaw stan"));
    EXPECT_EQ(window.StatusList()->GetCount(), 7);
    EXPECT_EQ(window.StatusList()->GetItemData(2), DWORD_PTR(3));
    EXPECT_EQ(ComboTexts(*window.StatusList()).at(3), QStringLiteral("Zaraz wracam"));

    // Status 7 selects the last item, index 6. With empty text the counter shows 0 of 1024, and
    // for these arguments the protect box is disabled.
    window.SetState(7, QString(), 0, 0);
    window.ShowWindow(SW_SHOW);
    EXPECT_EQ(window.Counter()->text(), QStringLiteral("Znaków: 0 z dostępnych: 1024"));
    EXPECT_EQ(window.StatusList()->GetCurSel(), 6);
    EXPECT_FALSE(window.ProtectBox()->isEnabled());
    QTest::keyClicks(window.DescriptionEdit(), QStringLiteral("zaraz"));
    EXPECT_EQ(window.Counter()->text(), QStringLiteral("Znaków: 5 z dostępnych: 1024"));

    // Setting 1100 characters in code still leaves 1024, so the limit holds for text set in code
    // as well as typed text.
    window.DescriptionEdit()->setPlainText(QString(1100, u'x'));
    EXPECT_EQ(window.DescriptionEdit()->toPlainText().size(), 1024) << "the box keeps to the limit";
}

TEST_F(SetStatusWindow, TheDescriptionListReplacesTheTextAndItsFirstPositionsEmptyIt)
{
    window.SetState(1, QStringLiteral("stary"), 1, 1);
    EXPECT_EQ(ComboTexts(*window.DescriptionList()),
              QStringList({QStringLiteral("< predefiniowane opisy >"), QStringLiteral("< zarządzaj >"),
                           QStringLiteral("w pracy"), QStringLiteral("na obiedzie")}));
    // Setting the selection alone does not change the text; the change notice runs the handler
    // that copies the item into the editor.
    const auto pick = [this](int item) {
        window.DescriptionList()->SetCurSel(item);
        window.SendMessage(WM_COMMAND, MAKEWPARAM(CWndSetStatus::IDC_DESCRIPTIONS, CBN_SELCHANGE), 0);
        return window.DescriptionEdit()->toPlainText();
    };
    EXPECT_EQ(pick(3), QStringLiteral("na obiedzie"));
    // Item 0, the first fixed entry, empties the editor.
    EXPECT_EQ(pick(0), QString());
    EXPECT_EQ(pick(2), QStringLiteral("w pracy"));
}

TEST_F(SetStatusWindow, OkHandsTheChoiceToTheCallbackByteForByteAndHides)
{
    window.SetState(4, QStringLiteral("obiad"), 1, 1);
    window.ShowWindow(SW_SHOW);
    Click(window, IDOK);
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(g_choices.size(), 1u);
    // For SetState(4, "obiad", 1, 1) followed by OK, the record holds size 80 at offset 0, 1 at 4,
    // status 4 at 24, a non-null description pointer at 32 and 1 at 72. Every other byte is zero.
    const std::vector<unsigned char>& bytes = g_choices[0].bytes;
    EXPECT_EQ(At<uint32_t>(bytes, 0), 80u);
    EXPECT_EQ(At<int32_t>(bytes, 4), 1);
    EXPECT_TRUE(ZeroBetween(bytes, 8, 24));
    EXPECT_EQ(At<int32_t>(bytes, 24), 4);
    EXPECT_TRUE(ZeroBetween(bytes, 28, 32));
    EXPECT_NE(At<const char16_t*>(bytes, 32), nullptr);
    EXPECT_EQ(g_choices[0].description, QStringLiteral("obiad"));
    EXPECT_TRUE(ZeroBetween(bytes, 40, 72));
    EXPECT_EQ(At<int32_t>(bytes, 72), 1);
    EXPECT_TRUE(ZeroBetween(bytes, 76, 80));
}

TEST_F(SetStatusWindow, AStatusNotOfferedLeavesNoneChosenAndOkReportsMinusOne)
{
    // 0xF000 is not among statuses 1 to 7, so nothing is selected. OK then reports -1 at offset 24
    // and 0 at offset 72.
    window.SetState(0xF000, QString(), 0, 0);
    EXPECT_EQ(window.StatusList()->GetCurSel(), CB_ERR);
    Click(window, IDOK);
    ASSERT_EQ(g_choices.size(), 1u);
    EXPECT_EQ(At<int32_t>(g_choices[0].bytes, 24), -1);
    EXPECT_EQ(At<int32_t>(g_choices[0].bytes, 72), 0);
}

TEST_F(SetStatusWindow, CancelReportsOnlyTheCancellation)
{
    window.SetState(2, QStringLiteral("opis"), 1, 1);
    // Cancel sends size 80 and 2 at offset 4, with bytes 8 to 80 all zero, so the status and
    // description given to SetState are not reported.
    Click(window, IDCANCEL);
    ASSERT_EQ(g_choices.size(), 1u);
    EXPECT_EQ(At<uint32_t>(g_choices[0].bytes, 0), 80u);
    EXPECT_EQ(At<int32_t>(g_choices[0].bytes, 4), 2);
    EXPECT_TRUE(ZeroBetween(g_choices[0].bytes, 8, 80));
}

// Once the dialog's modal loop runs, clicks one of its buttons.
template <typename Dialog> void ClickWhenModal(UINT id)
{
    // Queued before DoModal, this clicks button id on the first visible dialog of the type once
    // the modal loop runs. The test fails if no such dialog is found.
    QTimer::singleShot(0, [id] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<Dialog*>(window); dialog != nullptr && dialog->isVisible()) {
                Click(*dialog, id);
                return;
            }
        ADD_FAILURE() << "no modal dialog";
    });
}

// Each answer is kept as "id@netClass" together with the code passed to the account's callback.
std::vector<std::pair<std::string, int32_t>> g_answers;

void RecordAnswer(zaqContactId* contact, int32_t answer)
{
    g_answers.emplace_back(QString::fromUtf16(contact->contactId).toStdString() + "@" +
                               QString::fromUtf16(contact->netClass).toStdString(),
                           answer);
}

std::vector<int32_t> g_sounds;

// wParam carries a pointer to the sound event, and only its kind is kept.
int RecordSound(zaqWParam wParam, zaqLParam, void*)
{
    const auto* sound = reinterpret_cast<const zaqSoundEvent*>(wParam);
    g_sounds.push_back(sound->kind);
    return 0;
}

// Two accounts whose answers are recorded, a hidden one without an answer callback, and sounds recorded.
class AccountWindows : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        protocols = std::make_unique<CProtocolManager>();
        g_answers.clear();
        g_sounds.clear();
        // Sound events raised by the host are collected through this hook.
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, RecordSound);
        AddAccount(u"TLEN", u"Tlen");
        AddAccount(u"GG", u"Gadu");
        zaqAccountInfo info{sizeof(zaqAccountInfo), u"ja@tlen.pl", u"s1", u"TLEN", 1};
        protocols->SetInfo(&info);
    }
    void AddAccount(const char16_t* netClass, const char16_t* name)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = name;
        protocol.authAnswer = RecordAnswer;
        protocols->AddProtocol(&protocol);
    }
    int Ask(const char16_t* id, const char16_t* netClass)
    {
        // Returns the service's result: 0 for a newly queued request, 1 when the same id on the
        // same net class is already waiting.
        zaqContactId contact{sizeof(zaqContactId), nullptr, id, netClass, 1, 7, 0, nullptr};
        return static_cast<int>(
            g_pFunctionManager->CallService(ZAQ_SERVICE_ASK_FOR_AUTH, reinterpret_cast<zaqWParam>(&contact), 0));
    }
    QStringList Rows() const
    {
        QStringList rows;
        // Rows read as "contact id|account name". The authorization window must already exist.
        CListCtrl* list = protocols->GetAuthorizationWindow()->Requests();
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows << list->GetItemText(row, 0) + u'|' + list->GetItemText(row, 1);
        return rows;
    }

    void TearDown() override
    {
        protocols.reset();
        RegistryFixture::TearDown();
    }

    std::unique_ptr<CProtocolManager> protocols;
};

TEST_F(AccountWindows, TheFirstRequestSoundsAndShowsTheWindowWithoutTakingTheFocus)
{
    // The window does not exist until the first request arrives.
    EXPECT_EQ(protocols->GetAuthorizationWindow(), nullptr);
    EXPECT_EQ(Ask(u"ala", u"TLEN"), 0);
    CWndAuthorization* window = protocols->GetAuthorizationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // The first request raises one sound event of kind 12 and shows the window without activating
    // it.
    EXPECT_EQ(g_sounds, std::vector<int32_t>({12}));
    // A second request while the window is shown adds a row but no sound. Gadu's row has an empty
    // account column.
    EXPECT_EQ(Ask(u"ola", u"GG"), 0);
    EXPECT_EQ(g_sounds.size(), 1u) << "no sound while the window is shown";
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("ala|ja@tlen.pl"), QStringLiteral("ola|")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Autoryzacja kontaktów..."));
}

TEST_F(AccountWindows, TheSameIdOnAnotherAccountIsAnotherRequest)
{
    EXPECT_EQ(Ask(u"ala", u"TLEN"), 0);
    EXPECT_EQ(Ask(u"ala", u"TLEN"), 1) << "the same request again adds nothing";
    EXPECT_EQ(Ask(u"ala", u"GG"), 0);
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("ala|ja@tlen.pl"), QStringLiteral("ala|")}));
    // Cancel answers every waiting request with code 8.
    Click(*protocols->GetAuthorizationWindow(), IDCANCEL);
    EXPECT_EQ(g_answers, (std::vector<std::pair<std::string, int32_t>>{{"ala@TLEN", 8}, {"ala@GG", 8}}))
        << "each request is answered";
}

TEST_F(AccountWindows, OkGrantsTheCheckedRowsAndDeniesTheRestThenTheWindowIsReused)
{
    Ask(u"ala", u"TLEN");
    Ask(u"ola", u"GG");
    Ask(u"ewa", u"TLEN");
    CWndAuthorization* window = protocols->GetAuthorizationWindow();
    // Rows 0 and 2 are checked and the add-to-list box is ticked. On OK the checked rows get 3 and
    // the unchecked row gets 4.
    window->SetChecked(0, true);
    window->SetChecked(2, true);
    window->AddToListBox()->setChecked(true);
    Click(*window, IDOK);
    EXPECT_EQ(g_answers,
              (std::vector<std::pair<std::string, int32_t>>{{"ala@TLEN", 3}, {"ola@GG", 4}, {"ewa@TLEN", 3}}));
    // OK hides the window and empties its list, but the manager keeps the same window object.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Requests()->GetItemCount(), 0);

    g_answers.clear();
    window->AddToListBox()->setChecked(false);
    // Showing the hidden window again raises a second sound event. With the box unticked, the
    // checked row is answered with 2.
    EXPECT_EQ(Ask(u"ala", u"TLEN"), 0) << "an answered request may come again";
    EXPECT_EQ(protocols->GetAuthorizationWindow(), window);
    EXPECT_EQ(g_sounds.size(), 2u);
    window->SetChecked(0, true);
    Click(*window, IDOK);
    EXPECT_EQ(g_answers, (std::vector<std::pair<std::string, int32_t>>{{"ala@TLEN", 2}}));
}

TEST_F(AccountWindows, AnAccountRemovedWhileItsRequestWaitsIsSkipped)
{
    Ask(u"ala", u"TLEN");
    Ask(u"ola", u"GG");
    // After TLEN account 1 is removed, its waiting request gets no answer on OK. Gadu's unchecked
    // request gets 4.
    protocols->RemoveProtocol(QStringLiteral("TLEN"), 1);
    Click(*protocols->GetAuthorizationWindow(), IDOK);
    EXPECT_EQ(g_answers, (std::vector<std::pair<std::string, int32_t>>{{"ola@GG", 4}}));
}

// A status callback that ignores the choice, for windows whose result is not inspected.
zaqResult ForgetChoice(zaqStatusChoice*, zaqLParam)
{
    return 0;
}

TEST_F(AccountWindows, AProtocolsSetStatusWindowIsPreparedShownOnRequestAndGoesWithTheAccount)
{
    // Passes a record pointer as wParam. With a null record, either service returns 0.
    const auto call = [](const char16_t* service, const void* record) {
        return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(record), 0);
    };
    EXPECT_EQ(call(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, nullptr), 0);
    EXPECT_EQ(call(ZAQ_SERVICE_STATUS_WINDOW_SHOW, nullptr), 0);
    zaqStatusWindowShow show{sizeof(zaqStatusWindowShow), u"w pracy", 3, u"GG", 1, 1, 0};
    EXPECT_EQ(call(ZAQ_SERVICE_STATUS_WINDOW_SHOW, &show), 0) << "nothing prepared";

    const int32_t statuses[] = {1, 3, 7};
    // Offers statuses 1, 3 and 7 with a 70-character limit for GG account 1. The window object
    // exists at once, but its native window is made on the first show.
    zaqStatusWindow prepare{sizeof(zaqStatusWindow), u"Stan Gadu", statuses, 3, 70, u"GG", 1, ForgetChoice};
    EXPECT_EQ(call(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, &prepare), 0);
    CWndSetStatus* window = protocols->GetStatusWindow(QStringLiteral("GG"), 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSafeHwnd(), nullptr) << "made on its first showing";
    // Show returns 1 and applies its record: status 3 selects index 1, and "w pracy" counts 7 of
    // 70.
    EXPECT_EQ(call(ZAQ_SERVICE_STATUS_WINDOW_SHOW, &show), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stan Gadu"));
    EXPECT_EQ(window->StatusList()->GetCurSel(), 1);
    EXPECT_EQ(window->Counter()->text(), QStringLiteral("Znaków: 7 z dostępnych: 70"));
    EXPECT_TRUE(window->ProtectBox()->isEnabled());

    // Preparing again replaces the settings. Null statuses with a count of 5, or a count of -2,
    // both leave the offered list empty.
    zaqStatusWindow empty{sizeof(zaqStatusWindow), nullptr, nullptr, 5, 10, u"GG", 1, nullptr};
    call(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, &empty);
    window = protocols->GetStatusWindow(QStringLiteral("GG"), 1);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->m_statuses.empty()) << "null statuses offer none";
    zaqStatusWindow negative{sizeof(zaqStatusWindow), u"x", statuses, -2, 10, u"GG", 1, nullptr};
    call(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, &negative);
    EXPECT_TRUE(protocols->GetStatusWindow(QStringLiteral("GG"), 1)->m_statuses.empty());

    // Removing the account removes its window as well.
    protocols->RemoveProtocol(QStringLiteral("GG"), 1);
    EXPECT_EQ(protocols->GetStatusWindow(QStringLiteral("GG"), 1), nullptr);
}

// A protocol that prepares its window anew after every choice, as one that changes its offered statuses would.
const int32_t g_rebuiltStatuses[] = {1, 7};
// Prepares GG account 1 again from inside the window's own callback, with caption "Nowy", so the
// window that is calling back gets replaced.
zaqResult PrepareAgain(zaqStatusChoice*, zaqLParam)
{
    zaqStatusWindow again{sizeof(zaqStatusWindow), u"Nowy", g_rebuiltStatuses, 2, 70, u"GG", 1, PrepareAgain};
    g_pFunctionManager->CallService(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, reinterpret_cast<zaqWParam>(&again), 0);
    return 0;
}

TEST_F(AccountWindows, AWindowPreparedAnewFromItsOwnCallbackOutlivesTheCallback)
{
    zaqStatusWindow prepare{sizeof(zaqStatusWindow), u"Stan Gadu", g_rebuiltStatuses, 2, 70, u"GG", 1, PrepareAgain};
    g_pFunctionManager->CallService(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, reinterpret_cast<zaqWParam>(&prepare), 0);
    zaqStatusWindowShow show{sizeof(zaqStatusWindowShow), u"", 1, u"GG", 1, 0, 0};
    g_pFunctionManager->CallService(ZAQ_SERVICE_STATUS_WINDOW_SHOW, reinterpret_cast<zaqWParam>(&show), 0);
    QPointer<CWndSetStatus> first = protocols->GetStatusWindow(QStringLiteral("GG"), 1);
    ASSERT_FALSE(first.isNull());

    // Each pass shows the current window and clicks a button, and the callback replaces that
    // window. Flushing deferred deletes then destroys the replaced window, which QPointer reports
    // as null.
    for (const UINT button : {IDOK, IDCANCEL}) {
        g_pFunctionManager->CallService(ZAQ_SERVICE_STATUS_WINDOW_SHOW, reinterpret_cast<zaqWParam>(&show), 0);
        Click(*protocols->GetStatusWindow(QStringLiteral("GG"), 1), button);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(first.isNull()) << "the replaced window is deleted once its callback has returned";
    CWndSetStatus* current = protocols->GetStatusWindow(QStringLiteral("GG"), 1);
    ASSERT_NE(current, nullptr);
    // The window left registered is the last one prepared, with caption "Nowy".
    EXPECT_EQ(current->m_strCaption, QStringLiteral("Nowy"));
}

TEST_F(AccountWindows, TheProtocolChoiceAnswersTheChosenAccountOrMinusOne)
{
    {
        CWndProtoSelect choice(*protocols);
        // Queued before DoModal, so the click lands inside its loop. Cancelling leaves the result
        // at -1.
        ClickWhenModal<CWndProtoSelect>(IDCANCEL);
        EXPECT_EQ(choice.DoModal(), IDCANCEL);
        EXPECT_EQ(choice.GetResult(), -1);
    }
    CWndProtoSelect choice(*protocols);
    // The accounts show as "name (account name)" or just the name, and the first is preselected.
    // Choosing index 1 and pressing OK makes the result 1.
    QTimer::singleShot(0, [&choice] {
        EXPECT_EQ(ComboTexts(*choice.Protocols()),
                  QStringList({QStringLiteral("Tlen (ja@tlen.pl)"), QStringLiteral("Gadu")}));
        EXPECT_EQ(choice.Protocols()->GetCurSel(), 0);
        choice.Protocols()->SetCurSel(1);
        Click(choice, IDOK);
    });
    EXPECT_EQ(choice.DoModal(), IDOK);
    EXPECT_EQ(choice.GetResult(), 1);
}

} // namespace
