// A peer's sender and a file name it offers, which the transfer services turn into a folder to propose and a path to
// open. The input is the sender, a zero byte, then the file name, both in UTF-8.
//
// Checks: the sender becomes one folder name (not empty, not "." or "..", no separator or control character), so the
// proposed folder stays where the user put "%from%"; a name opened lies inside the transfer's folder.
#include "FuzzFail.h"
#include "TransferPaths.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString kFolder = QStringLiteral("/nonexistent-zaq-transfer-folder/in/");

void CheckFolderName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        Fail("the sender gives no folder name");
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            Fail("the sender's folder name holds a separator or a control character");
    if (ProposedFolder(QStringLiteral("/in/%from%/"), name) != QStringLiteral("/in/") + name + u'/')
        Fail("the proposed folder is not the sender's folder name in place of %from%");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t senderSize = zero != nullptr ? static_cast<size_t>(zero - text) : size;
    const QString sender = QString::fromUtf8(text, static_cast<qsizetype>(senderSize));
    CheckFolderName(SenderAsFolderName(sender));

    if (zero == nullptr)
        return 0;
    const QString name = QString::fromUtf8(zero + 1, static_cast<qsizetype>(size - senderSize - 1));
    const QString opened = OpenablePath(kFolder, name);
    if (!opened.isEmpty() && !opened.startsWith(kFolder))
        Fail("a name opened leaves the transfer's folder");
    return 0;
}
