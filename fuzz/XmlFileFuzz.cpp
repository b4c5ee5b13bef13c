// The host's XML data files (contacts, groups, plug-in settings...) as they may be found on disk. Any bytes must
// parse without harm; loading a file must never lose it (a file that yields no element is kept aside whole); and what
// a save writes must load back to the same tree, again and again. Only the ends of texts may differ, as reading trims
// trailing line feeds, carriage returns and blanks, and writing trims leading and trailing blanks.
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "XmlElement.h"
#include "XmlFile.h"
#include "XmlParser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

void RemoveFiles()
{
    for (const QString& name : Folder().entryList(QDir::Files | QDir::Hidden))
        QFile::remove(Folder().filePath(name));
}

// A text as both trims leave it.
QString TrimmedEnds(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
        --end;
    return text.mid(begin, end - begin);
}

// Walks both trees side by side without recursion: the depth of a file is the file's to choose.
bool SameTree(const CXmlElement& first, const CXmlElement& second)
{
    std::vector<std::pair<const CXmlElement*, const CXmlElement*>> pending = {{&first, &second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->name != b->name || a->attributes != b->attributes || TrimmedEnds(a->text) != TrimmedEnds(b->text) ||
            a->children.size() != b->children.size())
            return false;
        for (size_t i = 0; i < a->children.size(); ++i)
            pending.emplace_back(&a->children[i], &b->children[i]);
    }
    return true;
}

// Every top-level element, written and read again, must come back as the same tree.
void CheckSerializedTextReadsBack(const QByteArray& text)
{
    for (const CXmlElement& element : CXmlParser().Parse(text.constData())) {
        CXmlElement written = element;
        std::vector<CXmlElement> reread = CXmlParser().ParseText(written.Serialize(0));
        if (reread.size() != 1)
            Fail("a serialized element did not read back as one element");
        if (!SameTree(element, reread.front()))
            Fail("a serialized element read back as another tree");
    }
}

// The damaged-file rule: the file stays, or it is kept aside whole.
void CheckLoadKeepsTheFile(const QString& path, const QByteArray& content)
{
    const CXmlElement root = LoadXmlFile(path, XmlBackup::Keep);
    const QByteArray stays = ReadWhole(path);
    const QByteArray aside = ReadWhole(path + QStringLiteral(".damaged"));
    if (stays != content && aside != content)
        Fail("loading lost the file");
    if (root.valid == 0 && !content.trimmed().isEmpty() && aside != content)
        Fail("a file without an element was not kept aside");
}

void CheckSaveLoadsBack(const QString& path, const CXmlElement& root)
{
    if (root.valid == 0)
        return;
    CXmlElement saved = root;
    if (!SaveXmlFile(path, saved, XmlBackup::Keep))
        Fail("saving the loaded tree failed");
    CXmlElement loaded = LoadXmlFile(path, XmlBackup::Keep);
    if (!SameTree(root, loaded))
        Fail("a saved file loaded back as another tree");
    if (!SaveXmlFile(path, loaded, XmlBackup::Keep))
        Fail("saving the tree loaded back failed");
    const CXmlElement again = LoadXmlFile(path, XmlBackup::Keep);
    if (!SameTree(root, again))
        Fail("a file saved twice loaded back as another tree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckSerializedTextReadsBack(content);

    const QString path = Folder().filePath(QStringLiteral("contacts.xml"));
    WriteWhole(path, content);
    CheckLoadKeepsTheFile(path, content);
    RemoveFiles();

    WriteWhole(path, content);
    CheckSaveLoadsBack(path, LoadXmlFile(path, XmlBackup::None));
    RemoveFiles();
    return 0;
}
