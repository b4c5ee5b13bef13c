// The question for strangers on a test clock, with the host's settings services and a recording protocol.
#include "AntiSpam.h"
#include "IgnoreFilter.h"
#include "IgnoreSettings.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "PluginHost.h"
#include "SettingsServices.h"
#include "TemporaryHome.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqSettings.h"

#include <gtest/gtest.h>

namespace {

// One record per call that the filter makes to the send service. SendMessage captures it so that
// tests can compare the recipient, the flags, the autoReply marker and the text.
struct SentReply
{
    QString to;
    uint32_t flags;
    uintptr_t marker;
    QString text;
};
// SendMessage appends to this list. SetUp clears it, and the half-minute test also clears it
// before each step, so its size then counts the replies caused by a single Receive.
std::vector<SentReply> g_sent;
// FindContact reports these contact ids as being on the list. The list is empty after SetUp, so
// every sender counts as a stranger unless a test appends it.
QStringList g_onList;

// This is registered as the service "TLEN/1/PFMessageSend". wParam is read as a zaqMessage, and
// its UTF-16 strings are copied into QStrings straight away because the caller's buffers end with
// the call. It always answers 0.
zaqResult SendMessage(zaqWParam wParam, zaqLParam, void*)
{
    const auto* message = reinterpret_cast<const zaqMessage*>(wParam);
    g_sent.push_back({QString::fromUtf16(message->contact.contactId), message->flags, message->autoReply,
                      QString::fromUtf16(message->text)});
    return 0;
}

// Answers 1 when the contact id is in g_onList and 0 otherwise. The network class and network id
// are not looked at.
zaqResult FindContact(zaqWParam wParam, zaqLParam, void*)
{
    const auto* contact = reinterpret_cast<const zaqContactId*>(wParam);
    return g_onList.contains(QString::fromUtf16(contact->contactId)) ? 1 : 0;
}

class AntiSpamTest : public testing::Test
{
protected:
    // The steps run in this order: the managers, the settings services rooted at the temporary
    // home, the two recording services, the host attach, and then a settings store on
    // mutelist.config made through the settings service. The question is switched on last, once
    // that store exists.
    void SetUp() override
    {
        g_sent.clear();
        g_onList.clear();
        CreateFunctionManager();
        CreateEventManager();
        RegisterSettingsServices({[this] { return home.Path() + u'/'; }});
        g_pFunctionManager->AddService(u"TLEN/1/PFMessageSend", SendMessage);
        g_pFunctionManager->AddService(ZAQ_SERVICE_CTL_FND_CONTACT, FindContact);
        CPluginHost::Attach(HostTable());
        const QString file = home.Path() + QStringLiteral("/mutelist.config");
        CPluginHost::SetSettingsStore(reinterpret_cast<zaqSettingsStore>(
            CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_INIT, reinterpret_cast<zaqWParam>(file.utf16()), 0)));
        IgnoreSettings::SetQuestionEnabled(1);
    }
    // Undoes SetUp in reverse: the store is destroyed while the host is still attached, and the
    // managers are deleted last.
    void TearDown() override
    {
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_DESTROY,
                                 reinterpret_cast<zaqWParam>(CPluginHost::SettingsStore()));
        CPluginHost::Detach();
        DeleteEventManager();
        DeleteFunctionManager();
    }

    // A stranger's message through the filter's before phase: 1 when swallowed.
    int32_t Receive(const QString& from, const QString& text, uint32_t flags = zaqMessageReceived | zaqMessageChat)
    {
        // message keeps only pointers into these strings, so they must outlive the
        // FilterProtocolEvent call below.
        const std::u16string id = from.toStdU16String(), body = text.toStdU16String();
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        message.contact.contactId = id.c_str();
        message.contact.netClass = u"TLEN";
        message.contact.netId = 1;
        message.text = body.c_str();
        message.flags = flags;
        // The event's contact pointer points into message, so both must stay on this frame for the
        // call.
        zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TLEN",        1,
                               zaqEventMessageIn,        zaqPhaseBefore, &message.contact};
        return filter.FilterProtocolEvent(&event, reinterpret_cast<zaqLParam>(&message));
    }
    // Acts out an outgoing chat message in the after phase. WhoPassesUnasked shows that a later
    // message from the same contact then passes. The filter's result is ignored.
    void Send(const QString& to)
    {
        const std::u16string id = to.toStdU16String();
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        message.contact.contactId = id.c_str();
        message.contact.netClass = u"TLEN";
        message.contact.netId = 1;
        message.text = u"czesc";
        message.flags = zaqMessageSent | zaqMessageChat;
        zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TLEN",       1,
                               zaqEventMessageOut,       zaqPhaseAfter, &message.contact};
        filter.FilterProtocolEvent(&event, reinterpret_cast<zaqLParam>(&message));
    }

    TemporaryHome home;
    // The test clock. The filter's clock lambda reads it on every call, so tests move it forward
    // instead of waiting.
    int64_t now = 1'000'000;
    // This is declared after now and home, so both are built before the filter and its lambda can
    // first read now.
    CIgnoreFilter filter{[this] { return now; }};
};

const QString kQuestion = QStringLiteral("Aby wykluczyć, że jesteś botem, napisz mi proszę, czy lew jest kotem?");
const QString kUnlock = QStringLiteral("Gratulujemy poprawnej odpowiedzi, teraz możesz rozmawiać swobodnie.");

} // namespace

TEST_F(AntiSpamTest, AStrangerIsAskedOncePerHalfMinuteAndTheAnswerUnlocks)
{
    // One message from "obcy": the seconds since start, the text, the expected filter result, and
    // which reply, if any, is expected.
    struct Step
    {
        int64_t at;
        const char* text;
        int32_t result;
        const char* reply; // null: nothing sent
    };
    // Trace: at 0 the stranger is asked. At 10 nothing is sent. At 30 the question is asked again.
    // At 31 "Mru" is swallowed without unlocking. At 61 "mru " with its trailing space is
    // swallowed and asked again, 31 s after the last question. At 62 "mru" unlocks. At 63 the
    // message passes with result 0.
    const Step steps[] = {
        {0, "hi", 1, "question"},    {10, "x", 1, nullptr},    {30, "y", 1, "question"},  {31, "Mru", 1, nullptr},
        {61, "mru ", 1, "question"}, {62, "mru", 1, "unlock"}, {63, "dalej", 0, nullptr},
    };
    const int64_t start = now;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        now = start + step.at;
        // Clearing before each step makes the size check below count only this step's reply.
        g_sent.clear();
        EXPECT_EQ(Receive(QStringLiteral("obcy"), QString::fromUtf8(step.text)), step.result);
        if (step.reply == nullptr) {
            EXPECT_TRUE(g_sent.empty());
            continue;
        }
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0].to, u"obcy");
        // Every reply carries the same raw flags and a marker of 1, whether it is the question or
        // the unlock text.
        EXPECT_EQ(g_sent[0].flags, 0x6u);
        EXPECT_EQ(g_sent[0].marker, 1u);
        EXPECT_EQ(g_sent[0].text, QString::fromUtf8(step.reply) == u"question" ? kQuestion : kUnlock);
    }
}

// Each sender passes for its own reason. The order matters: only "znajomy" is on the list, Send
// makes "nowy" a contact the user wrote to first, and the question is switched off only at the
// end, so the earlier cases run with it on.
TEST_F(AntiSpamTest, WhoPassesUnasked)
{
    EXPECT_EQ(Receive(QStringLiteral("obcy"), QStringLiteral("hi"), zaqMessageReceived), 0) << "not a chat message";
    g_onList.append(QStringLiteral("znajomy"));
    EXPECT_EQ(Receive(QStringLiteral("znajomy"), QStringLiteral("hi")), 0) << "on the contact list";
    Send(QStringLiteral("nowy"));
    EXPECT_EQ(Receive(QStringLiteral("nowy"), QStringLiteral("hi")), 0) << "the user wrote first";
    IgnoreSettings::SetQuestionEnabled(0);
    EXPECT_EQ(Receive(QStringLiteral("obcy"), QStringLiteral("hi")), 0) << "the question is off";
    EXPECT_TRUE(g_sent.empty());
}

// SetQuestion takes effect for the very next stranger, with no save in between. A 5000-character
// question reaches the send service in full.
TEST_F(AntiSpamTest, AnEditedOrLongQuestionIsSentWhole)
{
    IgnoreSettings::SetQuestion(QStringLiteral("Ile nóg ma kot?"));
    Receive(QStringLiteral("pierwszy"), QStringLiteral("hi"));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].text, u"Ile nóg ma kot?") << "the edit applies before the settings file is written";

    const QString longQuestion(5000, u'ą');
    IgnoreSettings::SetQuestion(longQuestion);
    Receive(QStringLiteral("drugi"), QStringLiteral("hi"));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1].text, longQuestion);
}

// Each of the 50 strangers is asked at the same clock value, so 50 question times are held.
// kQuietSeconds later, the next stranger's message drops every older entry, leaving 1.
TEST_F(AntiSpamTest, QuestionTimesOlderThanTheQuietTimeAreForgotten)
{
    for (int stranger = 0; stranger < 50; ++stranger)
        Receive(QStringLiteral("bot%1").arg(stranger), QStringLiteral("spam"));
    EXPECT_EQ(filter.AntiSpam().PendingQuestions(), 50);
    now += CAntiSpam::kQuietSeconds;
    Receive(QStringLiteral("ostatni"), QStringLiteral("spam"));
    EXPECT_EQ(filter.AntiSpam().PendingQuestions(), 1);
}
