// What a peer sends over the direct link of a file transfer once the handshake is done, fed to either worker: the
// first byte's lowest bit chooses the receiver (0) or the sender (1), the rest is the peer's bytes. The sender offers
// two small files; the receiver writes into a folder of its own.
//
// Checks: nothing crashes, hangs or leaks; every file the receiver makes is a plain file directly inside its folder
// and nothing appears beside the folder.
#include "FuzzFail.h"

#include "FileLink.h"
#include "TlenFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Place
{
    QTemporaryDir root;
    QString folder;
    QString first;
    QString second;

    Place()
    {
        folder = root.path() + QStringLiteral("/in/");
        QDir().mkpath(folder);
        first = Write(QStringLiteral("a.txt"), QByteArray(5000, 'a'));
        second = Write(QStringLiteral("b.bin"), QByteArray(40000, 'b'));
    }
    QString Write(const QString& name, const QByteArray& data) const
    {
        QFile file(root.path() + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            Fail("cannot write the sender's file");
        file.write(data);
        return file.fileName();
    }
};

Place& ThePlace()
{
    static Place place;
    return place;
}

void CheckAndEmptyTheFolder(const Place& place)
{
    if (QDir(place.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) !=
        QStringList{"a.txt", "b.bin", "in"})
        Fail("something was made beside the target folder");
    QDir folder(place.folder);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!entry.isFile() || entry.isSymLink())
            Fail("the receiver made something other than a plain file: " + entry.fileName());
        folder.remove(entry.fileName());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Place& place = ThePlace();
    const bool sending = (data[0] & 1) != 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    CTlenFile::Environment environment;
    environment.userName = "ala@tlen.pl";
    environment.pauses = {0, 0, 0, 0, 0};
    CTlenFile transfer(std::move(environment));
    transfer.SetId(QStringLiteral("1234"));
    transfer.SetSending(sending);
    transfer.SetTargetFolder(place.folder);
    // The largest offer there can be, so that the lists within it reach the files and those beyond it are refused.
    transfer.SetAcceptedOffer(FileLink::kMaxListFiles, UINT32_MAX);
    transfer.AddFile({QStringLiteral("a.txt"), 1, place.first, 5000});
    transfer.AddFile({QStringLiteral("b.bin"), 2, place.second, 40000});

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        Fail("no socket pair");
    const int peer = ends[1];
    std::thread writer([peer, &input] {
        send(peer, input.constData(), static_cast<size_t>(input.size()), MSG_NOSIGNAL);
        shutdown(peer, SHUT_WR);
    });
    std::thread drainer([peer] {
        char scratch[65536];
        while (recv(peer, scratch, sizeof(scratch), 0) > 0) {
        }
    });
    if (sending)
        transfer.SendFiles(ends[0]);
    else
        transfer.ReceiveFiles(ends[0]);
    writer.join();
    drainer.join();
    close(peer);
    CheckAndEmptyTheFolder(place);
    return 0;
}
