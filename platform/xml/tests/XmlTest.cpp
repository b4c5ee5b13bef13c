/*
 * Tests the XML library with GoogleTest. It covers serialization and lookups on single elements,
 * and the parser's tree building, trimming, mrn handling, malformed, too-deep and fragment input.
 * It also covers the balance check, and the backup, atomic save and damaged-file handling on real
 * files in a temporary directory. RecordingXmlLog captures the log through a static procedure that
 * writes into the live instance's vector. Nested builds deep input and DepthOf measures trees
 * along their first children.
 */
#include "Backup.h"
#include "XmlBalanceCheck.h"
#include "FileContents.h"
#include "XmlElement.h"
#include "XmlFile.h"
#include "XmlParser.h"

#include "FileSizeLimit.h"
#include "XmlLog.h"

#include <QStringList>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The element has only a name and text; valid stays 0, and attributes and children stay empty.
CXmlElement Element(const QString& name, const QString& text = QString())
{
    CXmlElement element;
    element.name = name;
    element.text = text;
    return element;
}

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// A fresh parser per call, in whole-document mode, since one parser serves one document.
std::vector<CXmlElement> Parse(const char* text)
{
    return CXmlParser().Parse(text);
}

// <a><a>...</a></a>, `depth` elements deep.
QByteArray Nested(int depth)
{
    // E.g. Nested(2) is <a><a></a></a>, two elements deep.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

struct LoggedLine
{
    QString tag;
    QString text;
    int level = 0;
};

// Keeps the library's lines while it lives.
class RecordingXmlLog
{
public:
    // s_lines is pointed at this instance before Record is installed, so no line arrives with
    // nowhere to go.
    RecordingXmlLog()
    {
        s_lines = &lines;
        SetXmlLogProc(&Record);
    }
    // Uninstalls first and then clears the pointer, so Record is not left writing to this
    // instance's vector once it is gone.
    ~RecordingXmlLog()
    {
        SetXmlLogProc(nullptr);
        s_lines = nullptr;
    }

    QStringList LinesWithTag(const QString& tag) const
    {
        QStringList texts;
        for (const LoggedLine& line : lines)
            if (line.tag == tag)
                texts << line.text;
        return texts;
    }

    std::vector<LoggedLine> lines;

private:
    // All recorders share s_lines, so only the latest constructed one receives lines.
    static void Record(const QString& tag, const QString& text, int level) { s_lines->push_back({tag, text, level}); }

    static inline std::vector<LoggedLine>* s_lines = nullptr;
};

int DepthOf(const CXmlElement& root)
{
    // Counts the element itself and follows children[0] only, so it measures the chains built by
    // Nested, not the deepest branch.
    int depth = 1;
    for (const CXmlElement* element = &root; !element->children.empty(); element = &element->children[0])
        ++depth;
    return depth;
}

} // namespace

TEST(XmlElement, SerializesOnOneLineTextBeforeChildren)
{
    CXmlElement empty = Element(QStringLiteral("item"));
    // At depth 1 there is no declaration, and an element with no attributes and no text
    // self-closes.
    EXPECT_EQ(empty.Serialize(1), QStringLiteral("<item/>"));

    CXmlElement attribute = Element(QStringLiteral("item"), QStringLiteral("   "));
    attribute.SetAttribute(QStringLiteral("a"), QStringLiteral("1"));
    // The text of blanks only is trimmed away, so the tag self-closes and keeps the blank after
    // its last attribute.
    EXPECT_EQ(attribute.Serialize(1), QStringLiteral("<item a=\"1\" />"));
    // Serialize changed the text in place.
    EXPECT_EQ(attribute.text, QString());

    CXmlElement parent = Element(QStringLiteral("a"), QStringLiteral("t"));
    parent.children.push_back(Element(QStringLiteral("c")));
    EXPECT_EQ(parent.Serialize(1), QStringLiteral("<a>t<c/></a>"));
    // Only depth 0 puts the declaration first.
    EXPECT_EQ(parent.Serialize(0), kDeclaration + QStringLiteral("<a>t<c/></a>"));

    CXmlElement full = Element(QStringLiteral("x:root"), QStringLiteral(" say <\"hi\"> & \tbye "));
    full.SetAttribute(QStringLiteral("name"), QStringLiteral("a'b\nc"));
    full.SetAttributeInt(QStringLiteral("n"), -5);
    full.children.push_back(Element(QStringLiteral("child"), QStringLiteral(" x ")));
    // The attribute shows ' and the line feed escaped; the text loses only its outer spaces,
    // keeping the escaped tab after &amp;.
    EXPECT_EQ(full.Serialize(0),
              kDeclaration + QStringLiteral("<x:root name=\"a&apos;b&#10;c\" n=\"-5\">say &lt;&quot;hi&quot;&gt; "
                                            "&amp; &#9;bye<child>x</child></x:root>"));
    EXPECT_EQ(full.children[0].text, QStringLiteral("x")) << "trimmed in place";
}

TEST(XmlElement, AttributesAndChildLookups)
{
    CXmlElement element = Element(QStringLiteral("e"));
    element.SetAttribute(QStringLiteral("a"), QStringLiteral("1"));
    element.SetAttribute(QStringLiteral("b"), QStringLiteral("2"));
    // Setting a again replaces its value in place, so a stays first and the count stays 2.
    element.SetAttribute(QStringLiteral("a"), QStringLiteral("3"));
    ASSERT_EQ(element.attributes.size(), 2u);
    EXPECT_EQ(element.attributes[0], std::make_pair(QStringLiteral("a"), QStringLiteral("3")));
    EXPECT_EQ(element.GetAttribute(QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("2"));
    // Names compare exactly, so "A" misses and the default is returned.
    EXPECT_EQ(element.GetAttribute(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));

    CXmlElement first = Element(QStringLiteral("c"), QStringLiteral("first"));
    CXmlElement second = Element(QStringLiteral("c"), QStringLiteral("second"));
    second.SetAttribute(QStringLiteral("id"), QStringLiteral("7"));
    // other comes first, so the lookups must pass over a child of another name.
    element.children = {Element(QStringLiteral("other")), first, second};

    EXPECT_EQ(element.FindChild(QStringLiteral("c"))->text, QStringLiteral("first"));
    EXPECT_EQ(element.FindChild(QStringLiteral("C")), nullptr);
    EXPECT_EQ(element.FindChildByAttribute(QStringLiteral("c"), QStringLiteral("id"), QStringLiteral("7"))->text,
              QStringLiteral("second"));
    EXPECT_EQ(element.FindChildByAttribute(QStringLiteral("c"), QStringLiteral("id"), QString())->text,
              QStringLiteral("first"))
        << "a missing attribute matches an empty value";
    EXPECT_EQ(element.GetChildByAttribute(QStringLiteral("c"), QStringLiteral("id"), QString()).text,
              QStringLiteral("first"));

    // GetChild returns a copy; changing it leaves children[1], the first "c", as it was.
    CXmlElement copy = element.GetChild(QStringLiteral("c"));
    copy.text = QStringLiteral("changed");
    EXPECT_EQ(element.children[1].text, QStringLiteral("first")) << "a copy, not the child";
    const CXmlElement none =
        element.GetChildByAttribute(QStringLiteral("c"), QStringLiteral("id"), QStringLiteral("8"));
    // No child has id 8, so the miss gives a default element.
    EXPECT_EQ(none.valid, 0);
    EXPECT_TRUE(none.name.isEmpty());

    element.valid = 1;
    // Clear resets valid to 0 as well as the contents.
    element.Clear();
    EXPECT_TRUE(element.name.isEmpty() && element.children.empty() && element.attributes.empty());
    EXPECT_EQ(element.valid, 0);
}

TEST(XmlParser, BuildsTheTreeAndCollectsTextOutsideChildren)
{
    const std::vector<CXmlElement> elements =
        Parse("<?xml version=\"1.0\"?><a z=\"1\" y=\"&lt;2&gt;\">x<b>y</b>z<c/></a>");
    ASSERT_EQ(elements.size(), 1u);
    const CXmlElement& a = elements[0];
    EXPECT_EQ(a.name, QStringLiteral("a"));
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.text, QStringLiteral("xz"));
    ASSERT_EQ(a.attributes.size(), 2u);
    EXPECT_EQ(a.attributes[0], std::make_pair(QStringLiteral("z"), QStringLiteral("1")));
    EXPECT_EQ(a.attributes[1], std::make_pair(QStringLiteral("y"), QStringLiteral("<2>")));
    ASSERT_EQ(a.children.size(), 2u);
    EXPECT_EQ(a.children[0].text, QStringLiteral("y"));
    // A self-closing child gets valid 1 too, since expat reports an end for <c/>.
    EXPECT_EQ(a.children[1].valid, 1);
}

TEST(XmlParser, TrimsTrailingLineFeedsThenCarriageReturnsThenBlanks)
{
    // Each case follows TrimTrailing's order at the end of the text: line feeds, then carriage
    // returns, then blanks.
    const struct
    {
        const char* xml;
        QString text;
    } cases[] = {
        {"<a>text \r\n</a>", QStringLiteral("text")}, // a carriage return given as data becomes a line feed
        {"<a>text &#13;\n</a>", QStringLiteral("text")},
        {"<a>text\n \n</a>", QStringLiteral("text\n")},
        {"<a> lead\r\nline</a>", QStringLiteral(" lead\nline")},
    };
    // The last case shows that leading blanks stay and that \r\n inside the text reads as \n.
    for (const auto& c : cases) {
        const std::vector<CXmlElement> elements = Parse(c.xml);
        ASSERT_EQ(elements.size(), 1u) << c.xml;
        EXPECT_EQ(elements[0].text, c.text) << c.xml;
    }
}

TEST(XmlParser, ElementsNamedMrnLeaveTheirContentToTheirParent)
{
    // A root named mrn is skipped, so its two children become top-level elements.
    std::vector<CXmlElement> elements = Parse("<mrn><a/><b/></mrn>");
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].name, QStringLiteral("a"));
    EXPECT_EQ(elements[1].name, QStringLiteral("b"));

    // The mrn's text u and child c go to root, with u joined after t.
    elements = Parse("<root>t<mrn>u<c/></mrn></root>");
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].text, QStringLiteral("tu"));
    ASSERT_EQ(elements[0].children.size(), 1u);
    EXPECT_EQ(elements[0].children[0].name, QStringLiteral("c"));
}

TEST(XmlParser, MalformedInputYieldsWhatWasFinished)
{
    // root never closes, so a is a child of an unfinished element and nothing is returned.
    EXPECT_TRUE(Parse("<root><a/><b>").empty()) << "a truncated file";
    EXPECT_TRUE(Parse("").empty());
    EXPECT_TRUE(Parse(nullptr).empty());
    // The second root is an error after a has finished, so a alone is returned.
    EXPECT_EQ(Parse("<a/><b/>").size(), 1u) << "expat stops at the second root";
    const char withZero[] = "<a>x\0</a>";
    // strlen stops at the zero byte, so the parse sees "<a>x" and a stays open.
    EXPECT_TRUE(Parse(withZero).empty()) << "the input ends at its first zero byte";
}

TEST(XmlParser, TellsWhetherTheWholeTextWasOneWellFormedDocument)
{
    const struct
    {
        QByteArray xml;
        bool completed;
    } cases[] = {
        {"<?xml version=\"1.0\"?><a><b/></a>\n", true},
        {"<a/><b/>", false},
        {"<a/>trailing", false},
        {"<a><b></a>", false},
        {"", false},
        {"just text", false},
        {Nested(CXmlParser::kMaxDepth + 1), false},
    };
    // Completed is false for any error, including content after the root and text with no element,
    // and for nesting past kMaxDepth.
    for (const auto& c : cases) {
        CXmlParser parser;
        parser.Parse(c.xml.constData());
        // The message shows at most 40 bytes, so the deep case stays readable.
        EXPECT_EQ(parser.Completed(), c.completed) << c.xml.left(40).constData();
    }
}

TEST(XmlParser, RefusesWholeDocumentsNestedDeeperThanTheLimit)
{
    const struct
    {
        const char* what;
        QByteArray xml;
        size_t elements;
        int depth; // of each element read
    } cases[] = {
        {"at the limit", Nested(CXmlParser::kMaxDepth), 1, CXmlParser::kMaxDepth},
        {"one level deeper", Nested(CXmlParser::kMaxDepth + 1), 0, 0},
        {"deep enough to overflow the stack when destroyed", Nested(200000), 0, 0},
        {"a finished element before the deep one", "<mrn><b/>" + Nested(CXmlParser::kMaxDepth) + "</mrn>", 0, 0},
        {"deep, but closed again before the next one", "<mrn>" + Nested(200) + Nested(200) + "</mrn>", 2, 200},
    };
    // The limit itself passes and one level more drops everything. 200000 levels are refused
    // before any tree that deep is built. A finished b before a deep element is discarded too,
    // while two deep elements, each closed before the next starts, are both kept whole.
    for (const auto& c : cases) {
        const std::vector<CXmlElement> elements = Parse(c.xml.constData());
        EXPECT_EQ(elements.size(), c.elements) << c.what;
        for (const CXmlElement& element : elements)
            EXPECT_EQ(DepthOf(element), c.depth) << c.what;
    }
}

TEST(XmlParser, SerializedTextReadsBackTheSame)
{
    // The text holds a tab, \r\n and every character that needs escaping, and the attribute has
    // blanks at both ends, line breaks and a tab. All must come back unchanged, so escaping has to
    // shield them from XML's normalization of line breaks and attribute whitespace.
    CXmlElement root = Element(QStringLiteral("root"), QStringLiteral("Zażółć\tgęślą\r\njaźń <&>\"'"));
    root.SetAttribute(QStringLiteral("value"), QStringLiteral("  two\nlines\tand\r\"quotes\" & <tags>  "));
    root.children.push_back(Element(QStringLiteral("ąę"), QStringLiteral("\n")));

    // The child's lone line feed is not a blank, so Serialize keeps it; the parser's trailing
    // line-feed trim removes it, which is why an empty text is expected.
    const std::vector<CXmlElement> elements = CXmlParser().ParseText(root.Serialize(0));
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].text, root.text);
    EXPECT_EQ(elements[0].attributes, root.attributes);
    ASSERT_EQ(elements[0].children.size(), 1u);
    EXPECT_EQ(elements[0].children[0].name, QStringLiteral("ąę"));
    EXPECT_EQ(elements[0].children[0].text, QString());
}

class BackupTest : public testing::Test
{
protected:
    QString PathOf(const QString& name) const { return directory.filePath(name); }

    // Each test gets its own temporary directory, removed with the fixture, and records the log
    // from construction on.
    QTemporaryDir directory;
    RecordingXmlLog log;
};

TEST_F(BackupTest, RestoresOnlyANearlyEmptyFileFromAGoodBackup)
{
    const struct
    {
        int fileSize; // -1: missing
        int backupSize;
        bool restored;
    } cases[] = {{2, 4, true}, {3, 4, false}, {-1, 4, true}, {0, 4, true}, {2, 3, false}, {-1, -1, false}};
    // A missing, empty or 2-byte file is replaced by a 4-byte backup. A 3-byte file, a 3-byte
    // backup or no backup at all leaves things as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.fileSize << ", backup " << c.backupSize);
        const QString path = PathOf(QStringLiteral("file%1-%2.xml").arg(c.fileSize).arg(c.backupSize));
        if (c.fileSize >= 0)
            WriteFile(path, QByteArray(c.fileSize, 'f'));
        if (c.backupSize >= 0)
            WriteFile(path + QStringLiteral(".bak"), QByteArray(c.backupSize, 'b'));
        // The log is cleared per case, so only this case's restore is counted.
        log.lines.clear();

        restoreFromBackup(path);
        if (c.restored) {
            EXPECT_EQ(ReadFile(path), QByteArray(c.backupSize, 'b'));
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].tag, QStringLiteral("BACK"));
            // A restore logs one line, with tag BACK and level 5, holding the path and a
            // tab-indented note after \r\n.
            EXPECT_EQ(log.lines[0].text,
                      QStringLiteral("File: ") + path + QStringLiteral("\r\n\t\tRestored from backup"));
            EXPECT_EQ(log.lines[0].level, 5);
        } else {
            EXPECT_EQ(QFile::exists(path), c.fileSize >= 0);
            EXPECT_TRUE(log.lines.empty());
        }
    }
}

TEST_F(BackupTest, FailedRestoreSaysSo)
{
    const QString path = PathOf(QStringLiteral("folder.xml"));
    // A directory under the file's name makes the restore fail, which is logged at level 0 instead
    // of 5.
    QDir(directory.path()).mkdir(QStringLiteral("folder.xml")); // cannot be replaced by a file
    WriteFile(path + QStringLiteral(".bak"), "<a/>");
    restoreFromBackup(path);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text,
              QStringLiteral("File: ") + path + QStringLiteral("\r\n\t\tRestoring from backup failed"));
    EXPECT_EQ(log.lines[0].level, 0);
}

TEST_F(BackupTest, BackupReplacesTheOlderCopy)
{
    const QString path = PathOf(QStringLiteral("data.xml"));
    // With no file yet, no backup is made.
    backupFile(path);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
    WriteFile(path, "first");
    backupFile(path);
    WriteFile(path, "second");
    backupFile(path);
    // Each backup overwrites the last one, so .bak holds what the file held at the latest call.
    EXPECT_EQ(ReadFile(path + QStringLiteral(".bak")), QByteArray("second"));
}

TEST_F(BackupTest, XmlFileRoundTripWithBackup)
{
    const QString path = PathOf(QStringLiteral("descs.xml"));
    CXmlElement root = Element(QStringLiteral("descs"));
    root.children.push_back(Element(QStringLiteral("d"), QStringLiteral("Zaraz wracam")));
    ASSERT_TRUE(SaveXmlFile(path, root, XmlBackup::Keep));
    EXPECT_EQ(ReadFile(path), (kDeclaration + QStringLiteral("<descs><d>Zaraz wracam</d></descs>")).toUtf8());
    // The first save finds no file to back up, so no .bak exists yet.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));

    root.children.push_back(Element(QStringLiteral("d"), QStringLiteral("Nie ma mnie")));
    ASSERT_TRUE(SaveXmlFile(path, root, XmlBackup::Keep));
    // The second save backs up the first content before writing the new one.
    EXPECT_EQ(ReadFile(path + QStringLiteral(".bak")),
              (kDeclaration + QStringLiteral("<descs><d>Zaraz wracam</d></descs>")).toUtf8());

    const CXmlElement loaded = LoadXmlFile(path, XmlBackup::Keep);
    EXPECT_EQ(loaded.valid, 1);
    EXPECT_EQ(loaded.children.size(), 2u);

    // A file emptied by an old crash comes back from its backup.
    WriteFile(path, "");
    // One child, because the backup held the first save rather than the second.
    EXPECT_EQ(LoadXmlFile(path, XmlBackup::Keep).children.size(), 1u);
    // Opening fails before any damage check, so an empty element comes back with valid 0.
    EXPECT_EQ(LoadXmlFile(PathOf(QStringLiteral("missing.xml")), XmlBackup::None).valid, 0);
}

TEST_F(BackupTest, FailedXmlSaveLeavesTheOldFile)
{
    const QString path = PathOf(QStringLiteral("plugsett.xml"));
    CXmlElement root = Element(QStringLiteral("plugins"));
    ASSERT_TRUE(SaveXmlFile(path, root, XmlBackup::None));
    const QByteArray old = ReadFile(path);

    // 20000 characters of text are far more than the 4096 bytes given to fullDisk below.
    root.text = QString(20000, u'x');
    {
        // fullDisk lives only in this block, so the file is read back without it.
        const FileSizeLimit fullDisk(4096);
        EXPECT_FALSE(SaveXmlFile(path, root, XmlBackup::None));
    }
    // The failed atomic write left the old content in place.
    EXPECT_EQ(ReadFile(path), old);
    ASSERT_EQ(log.LinesWithTag(QStringLiteral("XMLF")).size(), 1);
    // The failed save is the last line logged, and it carries the path.
    EXPECT_TRUE(log.lines.back().text.startsWith(QStringLiteral("ERROR: XML file (") + path));
}

TEST_F(BackupTest, DamagedXmlFileIsKeptAsideAndItsBackupSurvives)
{
    const QString path = PathOf(QStringLiteral("metac.xml"));
    const QByteArray good = "<metac><m id=\"1\"/></metac>";
    // Cut inside an attribute, so no element is finished although the file is not blank.
    const QByteArray truncated = "<metac><m id=\"1\"/><m id=";
    WriteFile(path + QStringLiteral(".bak"), good);
    WriteFile(path, truncated);

    // The backup is not used for this file: it is parsed, found damaged and renamed aside.
    EXPECT_EQ(LoadXmlFile(path, XmlBackup::Keep).valid, 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ReadFile(path + QStringLiteral(".damaged")), truncated);
    ASSERT_EQ(log.LinesWithTag(QStringLiteral("XMLF")).size(), 1);

    CXmlElement root = Element(QStringLiteral("metac"));
    ASSERT_TRUE(SaveXmlFile(path, root, XmlBackup::Keep));
    // The save finds no file under the path to back up, so the good backup is not overwritten.
    EXPECT_EQ(ReadFile(path + QStringLiteral(".bak")), good);
}

TEST_F(BackupTest, XmlFileNestedTooDeepIsKeptAsideAsDamaged)
{
    // One level over the limit and far over it: both files are refused and kept aside with their
    // content intact.
    for (const int depth : {CXmlParser::kMaxDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        const QString path = PathOf(QStringLiteral("deep%1.xml").arg(depth));
        WriteFile(path, Nested(depth));
        log.lines.clear();

        EXPECT_EQ(LoadXmlFile(path, XmlBackup::None).valid, 0);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(ReadFile(path + QStringLiteral(".damaged")), Nested(depth));
        EXPECT_EQ(log.LinesWithTag(QStringLiteral("XMLF")).size(), 1);
    }
}

TEST_F(BackupTest, XmlFileAtTheDepthLimitIsWrittenAndReadBack)
{
    CXmlElement root = Element(QStringLiteral("a"));
    // Wraps the tree kMaxDepth - 1 times, so root is kMaxDepth deep, the deepest a whole document
    // may be.
    for (int depth = 1; depth < CXmlParser::kMaxDepth; ++depth) {
        CXmlElement parent = Element(QStringLiteral("a"));
        parent.children.push_back(std::move(root));
        root = std::move(parent);
    }
    const QString path = PathOf(QStringLiteral("deep.xml"));
    // Saving and loading recurse that deep, and the limit accepts it.
    ASSERT_TRUE(SaveXmlFile(path, root, XmlBackup::None));
    const CXmlElement loaded = LoadXmlFile(path, XmlBackup::None);
    EXPECT_EQ(loaded.valid, 1);
    EXPECT_EQ(DepthOf(loaded), CXmlParser::kMaxDepth);
}

TEST(XmlFragment, TopLevelElementsOfAFragmentInOrder)
{
    const std::vector<CXmlElement> three =
        CXmlParser().Parse("<presence from='a'/>text<message><body>x</body></message><s:e/>", false);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].name, QStringLiteral("presence"));
    EXPECT_EQ(three[1].GetChild(QStringLiteral("body")).text, QStringLiteral("x"));
    EXPECT_EQ(three[2].name, QStringLiteral("s:e")) << "the prefix stays";
    EXPECT_TRUE(CXmlParser().Parse("", false).empty());
    EXPECT_TRUE(CXmlParser().Parse("just text", false).empty());

    // b is cut off, so only a, finished before the error, is returned.
    const std::vector<CXmlElement> cut = CXmlParser().Parse("<a/><b><c>", false);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].name, QStringLiteral("a"));

    // The same text as a whole document stops at the second root.
    EXPECT_EQ(CXmlParser().Parse("<a/><b/>", true).size(), 1u);
    // ParseText goes through wtou to the same fragment wrapping.
    EXPECT_EQ(CXmlParser().ParseText(QStringLiteral("<a/><b/>"), false).size(), 2u);
    EXPECT_TRUE(CXmlParser().Parse("<?xml version=\"1.0\"?><a/>", false).empty())
        << "a declaration inside the wrapper is an error";
}

TEST(XmlFragment, ElementsNamedMrnInsideAFragmentDisappear)
{
    const std::vector<CXmlElement> lifted =
        CXmlParser().Parse("<mrn>lost<a/><b/></mrn><x>t<mrn>u<y/></mrn></x>", false);
    ASSERT_EQ(lifted.size(), 3u);
    EXPECT_EQ(lifted[0].name, QStringLiteral("a"));
    EXPECT_EQ(lifted[1].name, QStringLiteral("b"));
    EXPECT_EQ(lifted[2].text, QStringLiteral("tu"));
    ASSERT_EQ(lifted[2].children.size(), 1u);
    EXPECT_EQ(lifted[2].children[0].name, QStringLiteral("y"));
}

// The fragment's wrapper is the first level, so its top-level elements may nest one level less than the limit.
TEST(XmlFragment, OnlyTheTopLevelElementNestedTooDeepIsLeftOut)
{
    // Under the wrapper, kMaxDepth - 1 levels reach the limit exactly and kMaxDepth levels go one
    // over.
    const QByteArray deepest = Nested(CXmlParser::kMaxDepth - 1);
    const QByteArray tooDeep = Nested(CXmlParser::kMaxDepth);
    // The too-deep chain sits two levels inside message, so the whole of message is dropped, its
    // text t included.
    const QByteArray deepChild = "<message><x>" + Nested(CXmlParser::kMaxDepth) + "<y/></x>t</message>";
    const struct
    {
        const char* what;
        QByteArray xml;
        QStringList names; // of the elements read, in order
        int dropped;
    } cases[] = {
        {"at the limit", "<b/>" + deepest + "<c/>", {"b", "a", "c"}, 0},
        {"one level deeper", "<b/>" + tooDeep + "<c/>", {"b", "c"}, 1},
        {"far deeper", "<b/>" + Nested(200000) + "<c/>", {"b", "c"}, 1},
        {"a deep child", "<b/>" + deepChild + "<c>u</c>", {"b", "c"}, 1},
        {"two deep ones", tooDeep + "<b/>" + deepChild, {"b"}, 2},
        {"inside an element named mrn", "<mrn><b/>" + tooDeep + "</mrn><c/>", {"b", "c"}, 1},
        {"under nothing but elements named mrn",
         QByteArray("<mrn>").repeated(CXmlParser::kMaxDepth - 1) + "<a/><b/>" +
             QByteArray("</mrn>").repeated(CXmlParser::kMaxDepth - 1) + "<c/>",
         {"c"},
         2},
    };
    // In the last case the wrapper and kMaxDepth - 1 mrn elements fill every level up to the
    // limit. a and b each open one level deeper with nothing on the stack, so each is dropped
    // alone and counted, and c after the mrn elements is kept.
    for (const auto& c : cases) {
        CXmlParser parser;
        const std::vector<CXmlElement> elements = parser.Parse(c.xml.constData(), false);
        QStringList names;
        for (const CXmlElement& element : elements)
            names << element.name;
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(parser.DroppedTooDeep(), c.dropped) << c.what;
        // In these cases Completed is false exactly when something was dropped, though every other
        // element was read.
        EXPECT_EQ(parser.Completed(), c.dropped == 0) << c.what;
    }
    // The deep-child case again, to check what c holds: skipping ends at message's end tag, so
    // only u, and no stray child, reaches c.
    const std::vector<CXmlElement> after = CXmlParser().Parse("<b/>" + deepChild + "<c>u</c>", false);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].text, QStringLiteral("u")) << "nothing of the dropped element goes to the next";
    EXPECT_TRUE(after[1].children.empty());
}

TEST(XmlFragment, ChildByNamespace)
{
    const std::vector<CXmlElement> message =
        CXmlParser().Parse("<message><x xmlns='jabber:x:event'/><x xmlns='jabber:x:delay' stamp='1'/><y/></message>");
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0]
                  .GetChildByNamespace(QStringLiteral("x"), QStringLiteral("jabber:x:delay"))
                  .GetAttribute(QStringLiteral("stamp"), QString()),
              QStringLiteral("1"));
    // No x has xmlns "other", so a default element comes back.
    const CXmlElement none = message[0].GetChildByNamespace(QStringLiteral("x"), QStringLiteral("other"));
    EXPECT_EQ(none.valid, 0);
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_EQ(message[0].GetChildByNamespace(QStringLiteral("y"), QString()).name, QStringLiteral("y"))
        << "no attribute matches only the empty namespace";
}

TEST(XmlFragment, BalanceCheckTellsWholeElementsFromCutOnes)
{
    const struct
    {
        const char* text;
        bool complete;
    } cases[] = {
        {"", true},
        {"only text", true},
        {"<a/>", true},
        {"<a>x</a> <b c='1'/>", true},
        {"<s s='1' i='x'/>", true},
        {"<a>", false},
        {"<a></b>", false},
        {"<a><b/", false},
        {"<a x='1", false},
        {"<?xml version=\"1.0\"?><a/>", false},
        {"</s>", false},
        {"<a>&bogus;</a>", false},
    };
    // One check serves all cases, since each IsComplete call makes a fresh parser and resets the
    // depth.
    CXmlBalanceCheck check;
    for (const auto& [text, complete] : cases) {
        // Each case runs on bytes and on a QString, which is converted to UTF-8 and takes the same
        // path.
        EXPECT_EQ(check.IsComplete(QByteArray(text)), complete) << text;
        EXPECT_EQ(check.IsComplete(QString::fromUtf8(text)), complete) << text;
    }
}
