#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// One picture on its way to the picture server: announced on the stream, waiting for the server's notices, then
// uploaded over a connection of its own. The texts are as they go on the wire.
struct PendingPicture
{
    QString idt; // the announcement's packet id, by which the server's notices find the record
    QString path;
    QString size; // the file's length in decimal
    QString reserved;
    QString crc;          // CRC-32 of the file, "%08x"
    QString rt;           // from the server's second notice
    QString to;           // the recipient's contact id
    QString st;           // from the server's second notice
    bool started = false; // the first notice started the picture's thread
    bool ready = false;   // the second notice came: the upload may go on
    int socket = -1;      // the picture connection, once its thread opened it
};

// The pictures on their way, in the order they were announced. The user-interface thread adds and finds records, the
// upload threads remove theirs, so every access takes the list's lock; a record's fields are guarded by it too.
class CPendingPictures
{
public:
    void Add(std::shared_ptr<PendingPicture> picture);
    // The first record whose idt is exactly `idt`, or null.
    std::shared_ptr<PendingPicture> Find(const QString& idt) const;
    void RemovePendingPicture(const std::shared_ptr<PendingPicture>& picture);
    size_t Count() const;

    std::mutex& Lock() const { return m_lock; }
    // The records, for a caller that holds Lock().
    const std::vector<std::shared_ptr<PendingPicture>>& PicturesLocked() const { return m_pictures; }

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<PendingPicture>> m_pictures;
};
