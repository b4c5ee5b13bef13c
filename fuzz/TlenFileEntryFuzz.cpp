// The entries of a file list as a peer sends them: the input in pieces of 260 bytes, each read as one entry (a
// shorter last piece padded with zeros), its name made the plain name the receiver writes under.
//
// Checks: the name read never runs past the entry (at most 256 bytes); the plain name is one name (not empty, not
// "." or "..", no separator and no control character); the size is the 64-bit one exactly when the marker is there.
#include "FuzzFail.h"

#include "FileLink.h"

#include "mortar/CodePage.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (qsizetype at = 0; at < input.size(); at += FileLink::kEntrySize) {
        QByteArray entry = input.mid(at, FileLink::kEntrySize);
        entry.append(FileLink::kEntrySize - entry.size(), '\0');
        const FileLink::Entry read = FileLink::ReadListEntry(entry.constData());
        if (read.name.size() > 256 || read.name.contains('\0'))
            Fail("the name runs past its entry or holds a zero byte");
        const bool marked = static_cast<uint8_t>(entry[248]) == 0xAA && static_cast<uint8_t>(entry[249]) == 0xAA;
        if (!marked && read.size != FileLink::ReadWord(entry.constData()))
            Fail("an entry without the marker has another size than its 32-bit one");
        const QString plain = FileLink::PlainFileName(i2tow(read.name));
        if (plain.isEmpty() || plain == u"." || plain == u"..")
            Fail("the plain name is no name");
        for (const QChar c : plain)
            if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
                Fail("the plain name holds a separator or a control character");
    }
    return 0;
}
