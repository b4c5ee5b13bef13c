#include "CrashUpload.h"

#include <QSettings>

#include <curl/curl.h>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kConnectTimeoutSeconds = 30;

size_t ReadFilePart(char* buffer, size_t size, size_t count, void* descriptor)
{
    const ssize_t got = read(*static_cast<int*>(descriptor), buffer, size * count);
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

int SeekFilePart(void* descriptor, curl_off_t offset, int origin)
{
    return lseek(*static_cast<int*>(descriptor), static_cast<off_t>(offset), origin) < 0 ? CURL_SEEKFUNC_FAIL
                                                                                         : CURL_SEEKFUNC_OK;
}

// The service's answer is not read.
size_t DiscardAnswer(char*, size_t size, size_t count, void*)
{
    return size * count;
}

int ReportProgress(void* progress, curl_off_t, curl_off_t, curl_off_t total, curl_off_t posted)
{
    const auto& report = *static_cast<const CCrashUpload::Progress*>(progress);
    if (report && total > 0)
        report(static_cast<uint64_t>(posted), static_cast<uint64_t>(total));
    return 0;
}

struct CurlHandles
{
    CURL* easy = curl_easy_init();
    curl_mime* form = nullptr;
    curl_slist* headers = nullptr;

    ~CurlHandles()
    {
        curl_slist_free_all(headers);
        curl_mime_free(form);
        curl_easy_cleanup(easy);
    }
};

} // namespace

CCrashUpload::CCrashUpload(QString address) : m_address(std::move(address)) {}

void CCrashUpload::AddParam(const QByteArray& name, const QByteArray& value)
{
    m_fields.push_back({name, value, -1});
}

void CCrashUpload::AddFile(const QByteArray& name, int descriptor, const QByteArray& fileName)
{
    m_fields.push_back({name, fileName, descriptor});
}

bool CCrashUpload::Perform(const Progress& progress)
{
    CurlHandles curl;
    if (curl.easy == nullptr) {
        m_error = QStringLiteral("cannot start the HTTP client");
        return false;
    }
    curl.form = curl_mime_init(curl.easy);
    for (Field& field : m_fields) {
        curl_mimepart* part = curl_mime_addpart(curl.form);
        curl_mime_name(part, field.name.constData());
        if (field.descriptor < 0) {
            curl_mime_data(part, field.value.constData(), static_cast<size_t>(field.value.size()));
            continue;
        }
        struct stat status = {};
        if (fstat(field.descriptor, &status) != 0 || lseek(field.descriptor, 0, SEEK_SET) != 0) {
            m_error = QStringLiteral("cannot read the file to send");
            return false;
        }
        curl_mime_data_cb(part, status.st_size, &ReadFilePart, &SeekFilePart, nullptr, &field.descriptor);
        curl_mime_filename(part, field.value.constData());
    }
    curl.headers = curl_slist_append(curl.headers, "Cache-Control: no-cache");
    curl.headers = curl_slist_append(curl.headers, "Pragma: no-cache");

    const QByteArray address = m_address.toUtf8();
    curl_easy_setopt(curl.easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.easy, CURLOPT_USERAGENT, m_userAgent.constData());
    curl_easy_setopt(curl.easy, CURLOPT_MIMEPOST, curl.form);
    curl_easy_setopt(curl.easy, CURLOPT_HTTPHEADER, curl.headers);
    curl_easy_setopt(curl.easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.easy, CURLOPT_WRITEFUNCTION, &DiscardAnswer);
    curl_easy_setopt(curl.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.easy, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl_easy_setopt(curl.easy, CURLOPT_XFERINFODATA, &progress);

    const CURLcode result = curl_easy_perform(curl.easy);
    if (result != CURLE_OK) {
        m_error = QString::fromUtf8(curl_easy_strerror(result));
        return false;
    }
    return true;
}

QString CrashUploadAddress()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zaq"),
                             QStringLiteral("zaq"));
    return settings.value(QStringLiteral("Crash/UploadUrl"), QStringLiteral(ZAQ_CRASH_UPLOAD_URL)).toString();
}
