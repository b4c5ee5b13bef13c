#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One multipart/form-data POST of text fields and files, in the order they were added, the way the crash service
// takes a report. Only http and https addresses are used; https certificates are checked.
class CCrashUpload
{
public:
    using Progress = std::function<void(uint64_t posted, uint64_t total)>;

    explicit CCrashUpload(QString address);

    CCrashUpload(const CCrashUpload&) = delete;
    CCrashUpload& operator=(const CCrashUpload&) = delete;

    void SetUserAgent(const QByteArray& agent) { m_userAgent = agent; }
    void AddParam(const QByteArray& name, const QByteArray& value);
    // The content of the open file `descriptor` (read from its start) as a file part named `fileName`.
    void AddFile(const QByteArray& name, int descriptor, const QByteArray& fileName);

    // Sends the request; false for any failure: no connection, an HTTP error status, or an address that is neither
    // http nor https. `progress` is told the bytes posted as they go.
    bool Perform(const Progress& progress);
    const QString& Error() const { return m_error; }

private:
    struct Field
    {
        QByteArray name;
        QByteArray value;
        int descriptor = -1;
    };

    QString m_address;
    QByteArray m_userAgent;
    std::vector<Field> m_fields;
    QString m_error;
};

// Where crash reports go: the per-user setting "Crash/UploadUrl" of ~/.config/zaq/zaq.conf, by default the crash
// service's address of this build.
QString CrashUploadAddress();
