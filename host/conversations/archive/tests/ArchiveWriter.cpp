// A writer for the crash test: writes chat lines of one contact one per transaction, as a conversation tab does, the
// n-th line with time n, and prints n once that line's commit returned. It runs until it is killed.
#include "ArchiveDatabase.h"

#include <QString>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    CArchiveDatabase archive;
    archive.Open(QString::fromLocal8Bit(argv[1]));
    const std::u16string contactId = QString::fromLocal8Bit(argv[2]).toStdU16String();
    const std::u16string netClass = u"TLEN";
    int32_t id = -1;
    for (int64_t time = 1;; ++time) {
        zaqMessage message{};
        message.size = sizeof(message);
        message.contact.contactId = contactId.c_str();
        message.contact.netClass = netClass.c_str();
        message.text = u"a line that is long enough to spread over pages of the write-ahead log now and then";
        message.time = time;
        message.flags = zaqMessageReceived | zaqMessageChat;
        archive.BeginTransaction();
        archive.WriteChatLine(id, message);
        archive.CommitTransaction();
        std::printf("%lld\n", static_cast<long long>(time));
        std::fflush(stdout);
    }
}
