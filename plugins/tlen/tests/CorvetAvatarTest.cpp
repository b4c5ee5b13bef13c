// Contacts' avatars and the own avatar against the Tlen server's avatar side, through the program's services.
#include "TlenMediaFixture.h"

#include "FakeHost.h"
#include "PluginSettings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPushButton>

namespace {

// Builds a 24×24 PNG of one colour in memory. The blue channel is 200 minus shade, so shade 0
// gives (30, 120, 200) and shade 100 gives (30, 120, 100). Distinct shades therefore give distinct
// bytes and distinct MD5s.
QByteArray PngPicture(int shade = 0)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200 - shade));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the lowercase 32-digit hex MD5, the form the presence's md5 attribute and the cache file
// names use.
QString Md5Of(const QByteArray& picture)
{
    return QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex());
}

// Returns an empty array when the file cannot be opened, so a missing avatar path compares unequal
// to any picture instead of stopping the test.
QByteArray ContentOf(const QString& file)
{
    QFile opened(file);
    return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
}

// kPictureMd5 is initialised from kPicture, so kPicture must stay declared above it in this file.
const QByteArray kPicture = PngPicture();
const QString kPictureMd5 = Md5Of(kPicture);
// These are well-formed 32-digit MD5s that pass the hex check, so presences naming them reach the
// download step.
const QString kMd5A = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kMd5B = QStringLiteral("fedcba9876543210fedcba9876543210");

// The three arguments go into the XML unescaped, so callers pass already-escaped text, as the
// hostile-values test does with &amp;. The type defaults to "0" and appears as the segment after
// the user part in the download URL.
QString Presence(const QString& from, const QString& md5, const QString& type = QStringLiteral("0"))
{
    return QStringLiteral("<presence from='%1'><avatar><a type='%2' md5='%3'/></avatar></presence>")
        .arg(from, type, md5);
}

// QDir::Hidden makes dot-files count too, so a hidden temporary download file would also show up
// here.
int FilesIn(const QString& folder)
{
    return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}

class CorvetAvatarTest : public TlenMediaTest
{
protected:
    // Both contacts' pictures are registered on the server before login, so any presence sent
    // after LogIn finds them.
    void StartAndLogIn()
    {
        Start();
        server->Avatars().SetAvatar(QStringLiteral("bob"), kPicture);
        server->Avatars().SetAvatar(QStringLiteral("ewa"), kPicture);
        LogIn();
    }
    // Counts avatar GETs for every user in the server's journal, not just one contact's.
    int Downloads() const { return journal.filter(QStringLiteral("avatar GET /avatar/")).size(); }
};

// One message box as recorded by the box hook, kept so the upload tests can check its icon, title
// and text.
struct Box
{
    CAvatars::BoxIcon icon;
    QString title;
    QString text;
};

} // namespace

TEST_F(CorvetAvatarTest, TwoContactsWithOneMd5ShareOneDownloadAndTheCacheServesTheNextPresence)
{
    StartAndLogIn();
    const QString token = Plugin().Avatars().AvatarToken();
    Send(Presence(QStringLiteral("bob@tlen.pl"), kPictureMd5));
    Send(Presence(QStringLiteral("ewa@tlen.pl"), kPictureMd5));
    // A cached picture lives in the cache folder under "L" followed by its MD5.
    const QString file = CacheFolder() + QStringLiteral("L") + kPictureMd5;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AvatarOf(QStringLiteral("bob@tlen.pl")) == file && AvatarOf(QStringLiteral("ewa@tlen.pl")) == file;
        },
        kMediaWaitMs))
        << journal.join(u'\n').toStdString() << AllLogText().toStdString();
    // Both contacts named the same MD5, so only one GET is made: the one for bob, whose presence
    // came first.
    EXPECT_EQ(Downloads(), 1);
    EXPECT_TRUE(journal.contains(QStringLiteral("avatar GET /avatar/bob/0?t=%1 0").arg(token)));
    QFile cached(file);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), kPicture);

    // A third presence with the same MD5 is served from the cache file. It is logged as a cache
    // hit and no new GET is made.
    Send(Presence(QStringLiteral("bob@tlen.pl"), kPictureMd5));
    EXPECT_TRUE(WaitForLog(QStringLiteral("TLAV"), QStringLiteral("UID[bob]: CACHE HIT")));
    EXPECT_EQ(Downloads(), 1);
    EXPECT_FALSE(AllLogText().contains(token)) << "the token never reaches the log";
}

// A contact may name another's MD5 with a picture of its own: that picture stays the contact's, and the other contact
// still gets its own picture fetched, whether the two ask one after the other, at once, or an earlier run kept the
// stranger's picture under the MD5.
TEST_F(CorvetAvatarTest, APictureUnderAnotherContactsMd5StaysWithTheContactThatSentIt)
{
    StartAndLogIn();
    // Ewa's picture, at shade 100, differs from every picture bob gets in the loop (shades 1 to
    // 3).
    const QByteArray ewasPicture = PngPicture(100);
    server->Avatars().SetAvatar(QStringLiteral("ewa"), ewasPicture);
    const QString bob = QStringLiteral("bob@tlen.pl");
    const QString ewa = QStringLiteral("ewa@tlen.pl");
    enum class Order
    {
        OneAfterTheOther,
        AtOnce,
        KeptByAnEarlierRun
    };
    const struct
    {
        const char* what;
        Order order;
    } cases[] = {
        {"one after the other", Order::OneAfterTheOther},
        {"at once", Order::AtOnce},
        {"kept by an earlier run", Order::KeptByAnEarlierRun},
    };
    // Each case takes a fresh shade, and so a fresh MD5, so no case can hit a cache file left by
    // an earlier case.
    int shade = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bobsPicture = PngPicture(++shade);
        const QString md5 = Md5Of(bobsPicture);
        server->Avatars().SetAvatar(QStringLiteral("bob"), bobsPicture);
        // Bob's GETs are counted before the case so the check below can expect exactly one more.
        const int bobsDownloads = journal.filter(QStringLiteral("avatar GET /avatar/bob/")).size();
        if (c.order == Order::KeptByAnEarlierRun) {
            // Ewa's bytes are written under bob's MD5, as if an earlier run had cached them. The
            // test expects bob's picture to be fetched anyway.
            QFile kept(CacheFolder() + QStringLiteral("L") + md5);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write(ewasPicture);
        } else {
            // Ewa announces bob's MD5, but the server answers her request with her own picture.
            Send(Presence(ewa, md5));
            if (c.order == Order::OneAfterTheOther) {
                // Only here does ewa's download finish before bob's presence is sent. The AtOnce
                // case sends both presences back to back.
                ASSERT_TRUE(QTest::qWaitFor([&] { return AvatarOf(ewa).contains(md5); }, kMediaWaitMs));
            }
        }
        Send(Presence(bob, md5));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // In the KeptByAnEarlierRun case ewa sends no presence, so only bob is waited for.
                return AvatarOf(bob).contains(md5) &&
                       (c.order == Order::KeptByAnEarlierRun || AvatarOf(ewa).contains(md5));
            },
            kMediaWaitMs))
            << AllLogText().toStdString();
        // Bob's file holds his own bytes, even though another picture was fetched or kept under
        // the same MD5.
        EXPECT_EQ(ContentOf(AvatarOf(bob)), bobsPicture);
        EXPECT_EQ(journal.filter(QStringLiteral("avatar GET /avatar/bob/")).size(), bobsDownloads + 1);
        if (c.order != Order::KeptByAnEarlierRun) {
            EXPECT_EQ(ContentOf(AvatarOf(ewa)), ewasPicture);
            // The two contacts end up on different files despite naming one MD5.
            EXPECT_NE(AvatarOf(ewa), AvatarOf(bob));
        }
    }
}

// Nothing but a whole 200 answer of at most 1 MiB lands in the cache; the next presence asks again.
TEST_F(CorvetAvatarTest, BadAnswersLeaveNoFileAndTheNextPresenceAsksAgain)
{
    StartAndLogIn();
    const struct
    {
        const char* answer;
        const char* logged;
    } cases[] = {
        {"404", "UID[bob]: HTTP Error: 404"}, {"500", "UID[bob]: HTTP Error: 500"},
        {"short", "UID[bob]: ERROR"},         {"oversized", "UID[bob]: ERROR (1048577 bytes, not taken)"},
        {"close", "UID[bob]: ERROR"},
    };
    const QString file = CacheFolder() + QStringLiteral("L") + kPictureMd5;
    int downloads = 0;
    for (const auto& [answer, logged] : cases) {
        SCOPED_TRACE(answer);
        // The log is cleared so each WaitForLog matches only this case's line.
        log->lines.clear();
        // Scripts how the server answers the next avatar GET.
        ASSERT_EQ(server->RunCommand(QStringLiteral("avatar-answer ") + QLatin1String(answer)), "ok");
        Send(Presence(QStringLiteral("bob@tlen.pl"), kPictureMd5));
        EXPECT_TRUE(WaitForLog(QStringLiteral("TLAV"), QLatin1String(logged))) << AllLogText().toStdString();
        // Nothing was cached by the bad answer, so every presence with the same MD5 starts a new
        // GET.
        EXPECT_EQ(Downloads(), ++downloads);
        EXPECT_EQ(FilesIn(CacheFolder()), 0) << "no file, not even a temporary one";
        EXPECT_TRUE(AvatarOf(QStringLiteral("bob@tlen.pl")).isEmpty());
    }
    // A file of size 0 (an earlier run's) counts as a miss.
    QFile empty(file);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    Send(Presence(QStringLiteral("bob@tlen.pl"), kPictureMd5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return AvatarOf(QStringLiteral("bob@tlen.pl")) == file; }, kMediaWaitMs));
    // The download replaced the empty file with the whole picture.
    EXPECT_EQ(QFileInfo(file).size(), kPicture.size());
    EXPECT_EQ(Downloads(), downloads + 1);
}

// An MD5 becomes a file name only as 32 hexadecimal digits; user part and type go into the URL percent-encoded.
TEST_F(CorvetAvatarTest, HostileValuesStartNoDownloadOrStayInsideTheirUrlPart)
{
    StartAndLogIn();
    for (const char* md5 :
         {"../x", "../../../../tmp/evil", "0123456789abcdef0123456789abcdeg", "", "0123456789abcdef"}) {
        SCOPED_TRACE(md5);
        log->lines.clear();
        Send(Presence(QStringLiteral("bob@tlen.pl"), QString::fromLatin1(md5)));
        EXPECT_TRUE(WaitForLog(QStringLiteral("TLAV"), QStringLiteral("UID[bob]: md5 is not 32 hexadecimal digits")));
    }
    // Waits 200 ms so any download started by mistake would reach the journal before it is
    // counted.
    QTest::qWait(200);
    EXPECT_EQ(Downloads(), 0);
    // Checks that "../x" did not become a file next to the cache folder.
    EXPECT_FALSE(QFileInfo::exists(profile + QStringLiteral(".cache/x")));

    const QString token = Plugin().Avatars().AvatarToken();
    // The type "../0?x=1&t=" arrives unescaped as "&". The GET below shows the dots, slash, "?",
    // "=" and "&" percent-encoded inside their own segment, so they neither climb a directory nor
    // add a query parameter.
    Send(Presence(QStringLiteral("..@tlen.pl"), kMd5A, QStringLiteral("../0?x=1&amp;t=")));
    // An id without "@" is taken whole as the user part.
    Send(Presence(QStringLiteral("nobody"), kMd5B));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("avatar GET"), 2)) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(
        journal.contains(QStringLiteral("avatar GET /avatar/%2E%2E/%2E%2E%2F0%3Fx%3D1%26t%3D?t=%1 0").arg(token)))
        << journal.join(u'\n').toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("avatar GET /avatar/nobody/0?t=%1 0").arg(token)))
        << "an id without \"@\" is all user part";
}

// Many presences at once: a small pool, one download per MD5; the plug-in unloads while downloads run.
TEST_F(CorvetAvatarTest, ManyPresencesAtOnceFetchEachMd5OnceAndUnloadEndsTheWorkers)
{
    StartAndLogIn();
    // Twelve contacts share four pictures (index % 4), and each contact announces the MD5 of its
    // own server-side picture.
    for (int index = 0; index < 12; ++index)
        server->Avatars().SetAvatar(QStringLiteral("u%1").arg(index), PngPicture(index % 4));
    for (int index = 0; index < 12; ++index)
        Send(Presence(QStringLiteral("u%1@tlen.pl").arg(index), Md5Of(PngPicture(index % 4))));
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            for (int index = 0; index < 12; ++index)
                if (AvatarOf(QStringLiteral("u%1@tlen.pl").arg(index)).isEmpty())
                    return false;
            return true;
        },
        kMediaWaitMs))
        << AllLogText().toStdString();
    // Four distinct MD5s give four GETs and four cache files, whatever the order of the twelve
    // presences.
    EXPECT_EQ(Downloads(), 4) << "one per MD5";
    EXPECT_EQ(FilesIn(CacheFolder()), 4);
    // Checked only at this moment: the worker threads alive now number no more than kWorkers.
    EXPECT_LE(ThreadsNamed("corvet-avatar"), CAvatarDownloads::kWorkers);

    for (int index = 0; index < 12; ++index)
        Send(Presence(QStringLiteral("u%1@tlen.pl").arg(index), QString(32, QChar(u'0' + index % 10))));
    QTest::qWait(50);
    CCorvetPlugin::Unload();
    // Tells the fixture the plug-in is already unloaded.
    loaded = false;
    // The check runs right after Unload returns, so the workers must have ended inside Unload.
    EXPECT_EQ(ThreadsNamed("corvet-avatar"), 0);
    // Gives any late callback from a worker the chance to run while this test is still going.
    QTest::qWait(200);
}

TEST_F(CorvetAvatarTest, OwnAvatarHashIsStoredOnlyWhileLoggedIn)
{
    Start();
    QString stored;
    // Fires the host's avatar-changed event with a saved change carrying the given MD5, as the
    // program would.
    const auto fire = [](const char16_t* md5) {
        zaqAvatarChange change{sizeof(zaqAvatarChange), u"_avatar.png", u"sha", md5, zaqAvatarSaved};
        return g_pEventManager->FireEvent(ZAQ_EVENT_AVATAR_CHANGED, reinterpret_cast<zaqWParam>(&change), 0);
    };
    fire(u"11111111111111111111111111111111");
    GetSettingString(u"AV/Hash", QString(), stored);
    // A change fired before login leaves AV/Hash unwritten.
    EXPECT_TRUE(stored.isEmpty()) << "not while logged out";
    LogIn();
    // The test waits for the roster before firing, so the change lands while the session counts as
    // logged in.
    ASSERT_TRUE(QTest::qWaitFor([] { return Plugin().Session().rosterReceived; }, kMediaWaitMs));
    fire(u"22222222222222222222222222222222");
    GetSettingString(u"AV/Hash", QString(), stored);
    EXPECT_EQ(stored, QStringLiteral("22222222222222222222222222222222"));
    // A null change is answered with 1 and stores nothing.
    EXPECT_EQ(Plugin().Avatars().OnAvatarChanged(nullptr), 1);
}

TEST_F(CorvetAvatarTest, UploadSendsTheMultipartBodyAndShowsEachAnswer)
{
    std::vector<Box> boxes;
    // Message boxes go to this recorder instead of the screen. The lambda holds a reference to
    // this test's vector, so the hook is reset at the end of the test.
    CAvatars::SetBoxProc([&boxes](CAvatars::BoxIcon icon, const QString& title, const QString& text) {
        boxes.push_back({icon, title, text});
    });
    StartAndLogIn();
    // The upload reads its picture from this file in the profile.
    const QString path = profile + QStringLiteral("_avatar.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPicture);
    file.close();
    QPushButton button;
    const struct
    {
        const char* script;
        CAvatars::BoxIcon icon;
        const char* text;
    } cases[] = {
        {nullptr, CAvatars::BoxIcon::Information, "Avatar został uaktualniony."},
        {"refuse", CAvatars::BoxIcon::Warning, "Błąd przy ustawianiu avatara!"},
        {"garbage", CAvatars::BoxIcon::Warning, "Serwer zwrócił nieprawidłowe dane."},
        {"close", CAvatars::BoxIcon::Warning, nullptr},
    };
    for (const auto& [script, icon, text] : cases) {
        SCOPED_TRACE(script != nullptr ? script : "ok");
        boxes.clear();
        if (script != nullptr) {
            ASSERT_EQ(server->RunCommand(QStringLiteral("avatar-answer ") + QLatin1String(script)), "ok");
        }
        // Disabled before each upload. Becoming enabled again is the sign the upload has ended.
        button.setEnabled(false);
        Plugin().Avatars().StartAvatarUpload(path, QStringLiteral("0"), &button);
        ASSERT_TRUE(QTest::qWaitFor([&button] { return button.isEnabled(); }, kMediaWaitMs));
        // Waits 50 ms more so a second box, if any, would break the size check below.
        QTest::qWait(50);
        if (text == nullptr) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(WaitForLog(QStringLiteral("TLAV"), QStringLiteral("no answer from the avatar server")));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, icon);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Avatar"));
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(text));
    }
    const QString token = Plugin().Avatars().AvatarToken();
    // All four cases send the same body, whose length is recorded as the picture's size plus a
    // fixed 121 bytes.
    const QString post =
        QStringLiteral("avatar POST /taved/?cmd=save&t=%1&access=1&type=0 %2").arg(token).arg(kPicture.size() + 121);
    // Every case sent its POST, the refused and closed ones included.
    EXPECT_EQ(journal.filter(post).size(), 4) << journal.join(u'\n').toStdString();
    // The server now holds kPicture as alice's avatar.
    EXPECT_EQ(server->Avatars().AvatarMd5(QStringLiteral("alice")),
              QString::fromLatin1(QCryptographicHash::hash(kPicture, QCryptographicHash::Md5).toHex()));
    EXPECT_FALSE(AllLogText().contains(token));
    CAvatars::SetBoxProc({});
}

TEST_F(CorvetAvatarTest, UploadRefusesWithoutFileOrTokenAndAButtonThatWentIsLeftAlone)
{
    std::vector<Box> boxes;
    CAvatars::SetBoxProc([&boxes](CAvatars::BoxIcon icon, const QString& title, const QString& text) {
        boxes.push_back({icon, title, text});
    });
    StartAndLogIn();
    QPushButton button;
    button.setEnabled(false);
    // A missing picture file is refused before any request, with an error box, and the button is
    // still re-enabled.
    Plugin().Avatars().StartAvatarUpload(profile + QStringLiteral("missing.png"), QStringLiteral("0"), &button);
    ASSERT_TRUE(QTest::qWaitFor([&button] { return button.isEnabled(); }, kMediaWaitMs));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Błąd"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Nie można uaktualnić avatara, proszę go wczesniej ustawić w opcjach zaq."));

    const QString path = profile + QStringLiteral("_avatar.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPicture);
    file.close();
    // The server pushes a token, and the test waits until the plug-in holds it.
    Send(QStringLiteral("<avatar><token>abcd</token></avatar>"));
    ASSERT_TRUE(QTest::qWaitFor([] { return Plugin().Avatars().AvatarToken() == u"abcd"; }, kMediaWaitMs));
    boxes.clear();
    button.setEnabled(false);
    Plugin().Avatars().StartAvatarUpload(path, QStringLiteral("0"), &button);
    ASSERT_TRUE(QTest::qWaitFor([&button] { return button.isEnabled(); }, kMediaWaitMs));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, CAvatars::BoxIcon::Warning);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Błąd"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Nie można uaktualnić avatara, proszę się wcześniej połączyć z serwerem tlen.pl."));
    // The refusal happens before any request, so no POST reaches the server.
    EXPECT_EQ(journal.filter(QStringLiteral("avatar POST")).size(), 0);

    // The button is destroyed right after the call. The refusal box still arrives, and the wait
    // afterwards lets any late use of the button happen inside this test.
    auto gone = std::make_unique<QPushButton>();
    Plugin().Avatars().StartAvatarUpload(profile + QStringLiteral("missing.png"), QStringLiteral("0"), gone.get());
    gone.reset();
    EXPECT_TRUE(QTest::qWaitFor([&boxes] { return boxes.size() == 2; }, kMediaWaitMs));
    QTest::qWait(100);
    CAvatars::SetBoxProc({});
}

// The own avatar changed twice to the same picture: "AV/Hash" is written once.
TEST(CorvetOwnAvatar, TheSameHashTwiceIsStoredOnce)
{
    FakeHost host;
    int writes = 0;
    // Counts only the host's settings writes whose key is AV/Hash.
    host.onCall = [&writes](const QString& service, zaqWParam wParam, zaqLParam) {
        if (service == QStringLiteral("ZAQ/Settings/Set") &&
            QString::fromUtf16(reinterpret_cast<const zaqSettingValue*>(wParam)->key) == QStringLiteral("AV/Hash"))
            ++writes;
    };
    CAvatars::Environment environment;
    // Reports the session as fully logged in, so the hash is stored without a connection.
    environment.fullyLoggedIn = [] { return true; };
    CAvatars avatars(std::move(environment));
    zaqAvatarChange change{sizeof(zaqAvatarChange), u"_avatar.png", u"sha", u"33333333333333333333333333333333",
                           zaqAvatarSaved};
    EXPECT_EQ(avatars.OnAvatarChanged(&change), 0);
    EXPECT_EQ(avatars.OnAvatarChanged(&change), 0);
    // The second change carries the same hash, so it is not written again.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(host.strings.value(QStringLiteral("AV/Hash")), QStringLiteral("33333333333333333333333333333333"));
}
