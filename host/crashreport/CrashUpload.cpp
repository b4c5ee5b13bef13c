/*
 * Uploads the crash zip as a POST with two parameters through the HTTP client and reads the
 * per-user upload address from QSettings. UploadCrashZip first checks the scheme and the file. It
 * then starts the upload and polls Proceed until a response arrives, reporting per-mille progress
 * before each poll. It judges the result by the numeric status code alone. Every exception of the
 * client's httpclientexceptionW type becomes false.
 */
#include "CrashUpload.h"

#include "HttpClientException.h"
#include "HttpClientT.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace {

constexpr char16_t kUserAgent[] = u"Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)";
constexpr DWORD kRequestFlags = 0x84400F00;
constexpr uint64_t kProgressEnd = 1000;
constexpr DWORD kFirstErrorStatus = 400;

bool IsWebAddress(const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void ReportProgress(const Plexa::CHttpClientT& client, const std::function<void(int)>& progress)
{
    Plexa::CHttpPostStatT stat;
    client.QueryPostStat(stat);
    // Nothing is reported while the post is inactive or its total is zero, which also avoids
    // dividing by zero. For example, 65536 of 262144 bytes gives 250.
    if (progress && stat.IsActive() && stat.TotalByte() != 0)
        progress(static_cast<int>(stat.PostedByte() * kProgressEnd / stat.TotalByte()));
}

// The answer's status, read through the request handle; nothing more of the answer is read.
bool AnswerIsSuccess(const Plexa::CHttpResponseT& response)
{
    DWORD status = 0;
    DWORD length = sizeof(status);
    // A failed query counts as failure; any status below 400, redirects included, counts as
    // success.
    return HttpQueryInfoW(response.RequestHandle(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                          nullptr) &&
           status < kFirstErrorStatus;
}

} // namespace

bool UploadCrashZip(const QString& address, const QString& zipPath, const QByteArray& machineId,
                    const std::function<void(int perMille)>& progress)
{
    // The client would send a missing file as an empty part and count that a success.
    if (!IsWebAddress(address) || !QFileInfo(zipPath).isFile())
        return false;
    try {
        Plexa::CHttpClientT client;
        client.SetUserAgent(kUserAgent);
        client.AddParam(u"guid", QString::fromLatin1(machineId).toStdU16String().c_str(), 0);
        client.AddParam(u"crashFile", zipPath.toStdU16String().c_str(), Plexa::CHttpClientT::kFileParam);
        client.BeginUpload(address.toStdU16String().c_str(), kRequestFlags);
        std::unique_ptr<Plexa::CHttpResponseT> response;
        // Proceed returns null while the upload is still under way; progress is read before every
        // call, the first included.
        do {
            ReportProgress(client, progress);
        } while (!(response = client.Proceed()));
        return AnswerIsSuccess(*response);
    } catch (const Plexa::httpclientexceptionW&) {
        return false;
    }
}

QString CrashUploadAddress()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zaq"),
                             QStringLiteral("zaq"));
    // When the key is absent, the build's ZAQ_CRASH_UPLOAD_URL is returned.
    return settings.value(QStringLiteral("Crash/UploadUrl"), QStringLiteral(ZAQ_CRASH_UPLOAD_URL)).toString();
}
