/*
 * Tests UploadCrashZip against loopback servers. The checks cover the order and shape of the
 * multipart POST, progress from 0 to 1000, false for each kind of failure, no request when the zip
 * is missing, and an upload that ends by time-out when the server never answers.
 * CrashUploadAddress is checked to read Crash/UploadUrl from zaq/zaq.conf under XDG_CONFIG_HOME
 * and to fall back to the build's ZAQ_CRASH_UPLOAD_URL.
 */
#include "CrashUpload.h"
#include "LoopbackHttpServer.h"

#include "inet/WinInet.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr auto kWait = std::chrono::seconds(10);
// Sent as the guid part and compared byte for byte with what arrives.
constexpr char kUploadMachineId[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

// A zip to send: 300000 bytes of a repeating pattern after a zip signature, many portions of the client.
class UploadFile
{
public:
    // The content is 4 signature bytes, then 300000 letters cycling a to z, 300004 bytes in all;
    // it is kept in content for comparison with the received part.
    UploadFile()
    {
        content = std::string("PK\x03\x04", 4);
        for (int i = 0; i < 300000; ++i)
            content.push_back(static_cast<char>('a' + i % 26));
        // The file takes the crash zip's usual name inside its own temporary folder, which is
        // removed with the object.
        path = folder.filePath(QStringLiteral("zaq-full-dump.ziptemp"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content.data(), static_cast<qint64>(content.size()));
    }

    QTemporaryDir folder;
    QString path;
    std::string content;
};

QString AddressOf(const LoopbackHttpServer& server)
{
    return QString::fromStdString(server.Address());
}

} // namespace

TEST(CrashUpload, ZipGoesFirstAsAFilePartAndTheMachineIdAfterIt)
{
    LoopbackHttpServer server;
    UploadFile zip;
    std::vector<int> positions;
    ASSERT_TRUE(UploadCrashZip(AddressOf(server), zip.path, kUploadMachineId,
                               [&](int position) { positions.push_back(position); }));

    const auto request = server.WaitForRequest(kWait);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, "/crashUpload.php");
    EXPECT_EQ(request->Header("User-Agent"), "Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)");
    // An rfind from position 0 is a starts-with test: the boundary must begin with the fixed
    // prefix.
    EXPECT_EQ(request->Header("Content-Type").rfind("multipart/form-data; boundary=----VORNA-", 0), 0u);
    EXPECT_EQ(request->Header("Content-Length"), std::to_string(request->body.size()));
    ASSERT_EQ(request->parts.size(), 2u);
    EXPECT_EQ(request->parts[0].name, "crashFile");
    // The file name sent is the full local path of the zip.
    EXPECT_EQ(request->parts[0].fileName, zip.path.toStdString());
    EXPECT_EQ(request->parts[0].contentType, "application/zip");
    EXPECT_EQ(request->parts[0].data, zip.content);
    EXPECT_EQ(request->parts[1].name, "guid");
    EXPECT_EQ(request->parts[1].data, kUploadMachineId);

    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 1000);
    // Progress may repeat a value but never go back.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST(CrashUpload, EveryKindOfFailureIsReported)
{
    LoopbackHttpServer refusing(500);
    LoopbackHttpServer closing;
    closing.SetScriptedAnswer("");
    QString closedAddress;
    {
        LoopbackHttpServer gone;
        // The server is destroyed at the end of the block, so its address names a port where
        // nothing listens any more.
        closedAddress = AddressOf(gone);
    }
    UploadFile zip;
    // Six addresses that must each fail: a server answering 500, one scripted to answer with
    // nothing, a port whose server is gone, two schemes other than http, and a port above 65535.
    for (const QString& address :
         {AddressOf(refusing), AddressOf(closing), closedAddress, QStringLiteral("file:///etc/passwd"),
          QStringLiteral("ftp://127.0.0.1/crashUpload.php"), QStringLiteral("http://127.0.0.1:99999/crashUpload.php")})
        EXPECT_FALSE(UploadCrashZip(address, zip.path, kUploadMachineId, {})) << address.toStdString();
    // Each reachable server saw exactly one request, so a failed upload is not retried.
    EXPECT_EQ(refusing.RequestCount(), 1u);
    EXPECT_EQ(closing.RequestCount(), 1u);
}

TEST(CrashUpload, MissingZipIsAnErrorAndNothingIsSent)
{
    LoopbackHttpServer server;
    UploadFile zip;
    // A path that does not exist and a path that is a folder must both fail, and neither may reach
    // the server.
    for (const QString& path : {zip.folder.filePath(QStringLiteral("missing.ziptemp")), zip.folder.path()})
        EXPECT_FALSE(UploadCrashZip(AddressOf(server), path, kUploadMachineId, {})) << path.toStdString();
    // 300 ms without a request is taken as proof that nothing was sent.
    EXPECT_FALSE(server.WaitForRequest(std::chrono::milliseconds(300)));
}

TEST(CrashUpload, AddressComesFromTheUsersSettingWithTheBuildsDefault)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // An empty temporary config home, so no user setting exists and the default applies.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    EXPECT_EQ(CrashUploadAddress(), QStringLiteral(ZAQ_CRASH_UPLOAD_URL));
    EXPECT_TRUE(CrashUploadAddress().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(CrashUploadAddress().endsWith(QStringLiteral("/crashUpload.php")));
    {
        QSettings settings(home.filePath(QStringLiteral("zaq/zaq.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Crash/UploadUrl"), QStringLiteral("http://127.0.0.1:9/crashUpload.php"));
    }
    EXPECT_EQ(CrashUploadAddress(), QStringLiteral("http://127.0.0.1:9/crashUpload.php"));
    // Puts the caller's value back so later tests see their own config home.
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(CrashUpload, ServerThatNeverAnswersEndsTheUploadAfterTheTimeOut)
{
    LoopbackHttpServer server;
    server.StaySilent();
    UploadFile zip;
    // The reporter keeps the client's time-outs; a short one spares the test the 30 s of the standard one.
    DWORD timeout = 1000;
    // With a null handle, the receive time-out is set for the client as a whole. The standard
    // 30000 ms is put back right after the upload, whatever its outcome, since the checks before
    // that point only use EXPECT.
    ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(UploadCrashZip(AddressOf(server), zip.path, kUploadMachineId, {}));
    const auto took = std::chrono::steady_clock::now() - start;
    DWORD standard = 30000;
    InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &standard, sizeof(standard));
    // The wait is at least the one-second time-out and well under the standard 30 s, so the short
    // setting took effect.
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(20));
    const auto request = server.WaitForRequest(kWait);
    ASSERT_TRUE(request);
    // Two parts on record show the body arrived whole and only the wait for an answer ran out.
    EXPECT_EQ(request->parts.size(), 2u) << "the whole report was sent before the wait";
}
