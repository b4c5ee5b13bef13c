/*
 * Tests the SMS options page against an in-memory registry that fills and reads back the page's
 * list, hands out a configuration editor per transport, and answers the name dialog. The page
 * keeps each profile in four list columns: name, transport name, transport id and Base64
 * configuration. Only TakeOptionsList, on save, writes them back to the registry. Configuring
 * decodes the Base64 column into a 4096-byte buffer, calls the editor, and encodes the answer
 * back, refusing data that does not fit. SetUp loads and shows four profiles: a normal transport,
 * a vanished transport, an oversize configuration and a transport without an editor.
 */
#include "OptionsFixture.h"
#include "PageTestSupport.h"
#include "SmsProfileRegistry.h"
#include "WndOptSms.h"

#include "ListCtrl.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Profile
{
    QString name;
    QString transportId;
    QString config;
    bool operator==(const Profile&) const = default;
};

// The registry as the page sees it: profiles, transports with their editors, and the name dialog's answer.
class FakeSmsRegistry : public ISmsProfileRegistry
{
public:
    void FillOptionsList(CListCtrl* list) override
    {
        list->DeleteAllItems();
        for (const Profile& profile : profiles) {
            const int row = list->InsertItem(list->GetItemCount(), profile.name);
            const auto transport = transports.find(profile.transportId);
            // An id missing from the map shows the placeholder in column 1. Column 2 keeps the id
            // so that save can write it back.
            list->SetItemText(row, 1, transport != transports.end() ? transport->second : "<< BRAK TRANSPORTU >>");
            list->SetItemText(row, 2, profile.transportId);
            list->SetItemText(row, 3, profile.config);
        }
    }
    void TakeOptionsList(CListCtrl* list) override
    {
        profiles.clear();
        for (int row = 0; row < list->GetItemCount(); ++row)
            profiles.push_back({list->GetItemText(row, 0), list->GetItemText(row, 2), list->GetItemText(row, 3)});
    }
    int TransportCount() const override { return static_cast<int>(transports.size()); }
    ConfigureProc FindConfigure(const QString& transportId) override
    {
        // An unknown id, or bez-edytora, yields an empty proc.
        if (transports.count(transportId) == 0 || transportId == QLatin1String("bez-edytora"))
            return {};
        // The editor records what it received, appends "+ok" in place, and returns the new length,
        // or answer when a test sets it. The page must offer a capacity of 4096.
        return [this](uint8_t* data, size_t length, size_t capacity) {
            received.push_back(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length)));
            EXPECT_EQ(capacity, size_t(4096));
            const QByteArray edited =
                QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length)) + QByteArray("+ok");
            std::copy(edited.begin(), edited.end(), data);
            return answer != 0 ? answer : static_cast<size_t>(edited.size());
        };
    }
    bool AskProfileName(CWnd*, QString& name, QString& transportId, QString& transportName) override
    {
        name = QStringLiteral("Nowy");
        transportId = QStringLiteral("gsm");
        transportName = transports[transportId];
        return true;
    }

    std::vector<Profile> profiles;
    std::map<QString, QString> transports;
    std::vector<QByteArray> received;
    size_t answer = 0; // the editor's answer when set, else the edited length
};

QString Base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

class SmsPageTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        registry.transports = {{"gsm", "Telefon GSM"}, {"bez-edytora", "Bramka bez edytora"}};
        // Dom is normal with "abc". Stary's transport zniknal is absent from the map. Duzy holds
        // 5000 bytes, more than the 4096 buffer. Prosty has a transport without an editor and an
        // empty configuration.
        registry.profiles = {{"Dom", "gsm", Base64("abc")},
                             {"Stary", "zniknal", Base64("xyz")},
                             {"Duzy", "gsm", Base64(QByteArray(5000, 'x'))},
                             {"Prosty", "bez-edytora", QString()}};
        page = MakePage<CWndOptSms>(registry);
        page->OptionsLoad();
        page->OptionsShow();
    }
    void TearDown() override
    {
        page.reset();
        OptionsFixture::TearDown();
    }

    void Select(int row) { page->List()->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }

    FakeSmsRegistry registry;
    std::unique_ptr<CWndOptSms> page;
};

const QString kNoConfiguration = QStringLiteral("Brak konfiguracji|Nie można skonfigurować tego transportu.");

} // namespace

TEST_F(SmsPageTest, ShowsTheProfilesAndSavesThemBackInRowOrder)
{
    CListCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("<< BRAK TRANSPORTU >>"));
    EXPECT_TRUE(list->isColumnHidden(2) && list->isColumnHidden(3));
    const std::vector<Profile> before = registry.profiles;
    Select(0);
    // Delete only removes the row; the registry changes when OptionsSave calls TakeOptionsList.
    page->OnDelete();
    EXPECT_EQ(registry.profiles, before) << "nothing reaches the registry before saving";
    page->OptionsSave();
    EXPECT_EQ(registry.profiles, std::vector<Profile>(before.begin() + 1, before.end()));
}

TEST_F(SmsPageTest, ConfiguringHandsTheEditorTheDecodedDataAndKeepsItsAnswer)
{
    Select(0);
    page->OnConfigure();
    ASSERT_EQ(registry.received.size(), 1u);
    EXPECT_EQ(registry.received[0], QByteArray("abc"));
    // The editor's "abc+ok" is stored re-encoded in column 3, and no box is shown.
    EXPECT_EQ(page->List()->GetItemText(0, 3), Base64("abc+ok"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SmsPageTest, AConfigurationLargerThanTheBufferIsNeverCut)
{
    Select(2);
    const QString before = page->List()->GetItemText(2, 3);
    page->OnConfigure();
    // 5000 decoded bytes exceed the buffer, so the editor is never called, the column keeps its
    // text, and the no-configuration box appears.
    EXPECT_TRUE(registry.received.empty());
    EXPECT_EQ(page->List()->GetItemText(2, 3), before);
    EXPECT_EQ(boxes, QStringList({kNoConfiguration}));
}

TEST_F(SmsPageTest, AnEditAnsweringMoreThanTheBufferHoldsIsRefused)
{
    // 4097 is one past the capacity. The editor runs, but the page discards the answer and keeps
    // "abc".
    registry.answer = 4097;
    Select(0);
    page->OnConfigure();
    ASSERT_EQ(registry.received.size(), 1u);
    EXPECT_EQ(page->List()->GetItemText(0, 3), Base64("abc"));
}

TEST_F(SmsPageTest, AMissingTransportOrEditorIsTold)
{
    // Row 1 has no known transport and row 3 has no editor. Each gives the same box, and neither
    // row is removed.
    for (const int row : {1, 3}) {
        Select(row);
        page->OnConfigure();
    }
    EXPECT_EQ(boxes, QStringList({kNoConfiguration, kNoConfiguration}));
    EXPECT_EQ(page->List()->GetItemCount(), 4) << "the row stays";
}

TEST_F(SmsPageTest, AddingAppendsTheRowAndConfiguresItAtOnce)
{
    // AskProfileName supplies Nowy on gsm. The row is appended at index 4, selected, and
    // configured at once with empty data, which the editor turns into "+ok".
    Click(*page, CWndOptSms::IDC_ADD);
    CListCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(list->GetItemText(4, 0), QStringLiteral("Nowy"));
    EXPECT_EQ(list->GetItemText(4, 1), QStringLiteral("Telefon GSM"));
    EXPECT_EQ(list->GetItemText(4, 2), QStringLiteral("gsm"));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 4);
    ASSERT_EQ(registry.received.size(), 1u);
    EXPECT_TRUE(registry.received[0].isEmpty());
    EXPECT_EQ(list->GetItemText(4, 3), Base64("+ok"));
}

TEST_F(SmsPageTest, WithoutTransportsTheProfilesShowButEveryControlIsDisabled)
{
    // With TransportCount at 0, OptionsShow still lists the profiles but disables the list and
    // every button.
    registry.transports.clear();
    page->OptionsShow();
    EXPECT_EQ(page->List()->GetItemCount(), 4);
    for (const UINT id : {CWndOptSms::IDC_LIST, CWndOptSms::IDC_ADD, CWndOptSms::IDC_EDIT, CWndOptSms::IDC_DELETE})
        EXPECT_FALSE(EnabledOf(*page, id)) << id;
}
