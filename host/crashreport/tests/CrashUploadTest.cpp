#include "CrashUpload.h"
#include "LoopbackUploadServer.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto kWait = std::chrono::seconds(10);

// A file to send: 300000 bytes of a repeating pattern, more than one read of the client.
class UploadFile
{
public:
    UploadFile()
    {
        for (int i = 0; i < 300000; ++i)
            content.push_back(static_cast<char>('a' + i % 26));
        file.open();
        file.write(content.data(), static_cast<qint64>(content.size()));
        file.flush();
        descriptor = open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    }
    ~UploadFile() { close(descriptor); }

    std::string content;
    QTemporaryFile file;
    int descriptor = -1;
};

} // namespace

TEST(CrashUpload, PostsTheFieldsInOrderAsMultipartWithTheFileContent)
{
    LoopbackUploadServer server;
    UploadFile zip;
    CCrashUpload upload(server.Address());
    upload.SetUserAgent("Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)");
    upload.AddParam("guid", "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    upload.AddFile("crashFile", zip.descriptor, "zaq-full-dump.ziptemp");
    uint64_t lastPosted = 0;
    uint64_t lastTotal = 0;
    ASSERT_TRUE(upload.Perform([&](uint64_t posted, uint64_t total) {
        lastPosted = posted;
        lastTotal = total;
    })) << upload.Error().toStdString();

    const auto request = server.WaitForRequest(kWait);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, "/crashUpload.php");
    EXPECT_EQ(request->Header("User-Agent"), "Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)");
    EXPECT_EQ(request->Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(request->parts.size(), 2u);
    EXPECT_EQ(request->parts[0].name, "guid");
    EXPECT_EQ(request->parts[0].data, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(request->parts[1].name, "crashFile");
    EXPECT_EQ(request->parts[1].fileName, "zaq-full-dump.ziptemp");
    EXPECT_EQ(request->parts[1].data, zip.content);
    EXPECT_GT(lastTotal, zip.content.size());
    EXPECT_EQ(lastPosted, lastTotal);
}

TEST(CrashUpload, EveryKindOfFailureIsReported)
{
    LoopbackUploadServer refusing(500);
    QString closedAddress;
    {
        LoopbackUploadServer gone;
        closedAddress = gone.Address();
    }
    UploadFile zip;
    for (const QString& address : {refusing.Address(), closedAddress, QStringLiteral("file:///etc/passwd"),
                                   QStringLiteral("ftp://127.0.0.1/crashUpload.php")}) {
        CCrashUpload upload(address);
        upload.AddParam("guid", "x");
        upload.AddFile("crashFile", zip.descriptor, "zaq-full-dump.ziptemp");
        EXPECT_FALSE(upload.Perform({})) << address.toStdString();
        EXPECT_FALSE(upload.Error().isEmpty());
    }
    EXPECT_EQ(refusing.RequestCount(), 1u);
}

TEST(CrashUpload, AddressComesFromTheUsersSettingWithTheBuildsDefault)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    EXPECT_EQ(CrashUploadAddress(), QStringLiteral(ZAQ_CRASH_UPLOAD_URL));
    EXPECT_TRUE(CrashUploadAddress().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(CrashUploadAddress().endsWith(QStringLiteral("/crashUpload.php")));
    {
        QSettings settings(home.filePath(QStringLiteral("zaq/zaq.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Crash/UploadUrl"), QStringLiteral("http://127.0.0.1:9/crashUpload.php"));
    }
    EXPECT_EQ(CrashUploadAddress(), QStringLiteral("http://127.0.0.1:9/crashUpload.php"));
    qputenv("XDG_CONFIG_HOME", saved);
}
