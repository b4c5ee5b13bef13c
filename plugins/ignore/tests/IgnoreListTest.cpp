// The bytes of "ignoreList.xml" and what a file gives back.
#include "IgnoreList.h"

#include "TemporaryHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Every saved file starts with this declaration, whatever declaration the loaded file had, if any.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Gives "<missing>" when the file cannot be opened, so a missing file fails a comparison with
// readable output instead of looking like an empty file.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT here only returns from this helper, not from the calling test.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Each case gives an optional starting file, the keys to add, the exact bytes that must be saved
// and the keys read back. Together they show that an existing root name is kept, item text is
// trimmed, markup characters are escaped, and a key that is already loaded is not added twice.
TEST(IgnoreList, FileBytes)
{
    struct Case
    {
        const char* name;
        // An empty value means no file is written, so Load starts from a path that does not exist.
        QByteArray file; // empty: no file
        QStringList add;
        QByteArray written;
        QStringList keys;
    };
    const Case cases[] = {
        {"no file", {}, {}, kDeclaration + "<ignoreList/>", {}},
        {"one key", {}, {"abc/TLEN"}, kDeclaration + "<ignoreList><item>abc/TLEN</item></ignoreList>", {"abc/TLEN"}},
        {"escaped",
         {},
         {"a&b<c>/X"},
         kDeclaration + "<ignoreList><item>a&amp;b&lt;c&gt;/X</item></ignoreList>",
         {"a&b<c>/X"}},
        {"another root", "<foo><item>x/Y</item></foo>", {}, kDeclaration + "<foo><item>x/Y</item></foo>", {"x/Y"}},
        {"trimmed",
         "<ignoreList><item> k/X </item></ignoreList>",
         {},
         kDeclaration + "<ignoreList><item>k/X</item></ignoreList>",
         {"k/X"}},
        {"file order, then added",
         "<ignoreList><item>b/X</item></ignoreList>",
         {"a/X", "b/X"},
         kDeclaration + "<ignoreList><item>b/X</item><item>a/X</item></ignoreList>",
         {"b/X", "a/X"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a fresh home, so one case's file never reaches the next.
        TemporaryHome home;
        const QString path = home.Path() + QStringLiteral("/ignoreList.xml");
        if (!test.file.isEmpty())
            Write(path, test.file);
        CIgnoreList list;
        list.Load(path);
        for (const QString& key : test.add)
            list.Add(key);
        ASSERT_TRUE(list.Save());
        EXPECT_EQ(Read(path), test.written);
        // A second list loads the saved bytes, which checks that what was written reads back to
        // the same keys.
        CIgnoreList again;
        again.Load(path);
        EXPECT_EQ(again.Keys(), test.keys) << "read back unchanged";
    }
}

// "profile" is made a plain file, so the folder that should hold ignoreList.xml cannot exist.
TEST(IgnoreList, AFailedWriteIsReported)
{
    TemporaryHome home;
    const QString notAFolder = home.Path() + QStringLiteral("/profile");
    Write(notAFolder, "x");
    CIgnoreList list;
    list.Load(notAFolder + QStringLiteral("/ignoreList.xml"));
    list.Add(QStringLiteral("abc/TLEN"));
    EXPECT_FALSE(list.Save());
    // The failed save leaves the file in the way untouched.
    EXPECT_EQ(Read(notAFolder), "x");
}

// An unclosed root and 300 nested elements are both treated as damaged. The list starts empty, the
// original bytes are found under ".damaged", and the next Save writes an empty list.
TEST(IgnoreList, ADamagedOrTooDeepFileIsKeptAsideAndTheListStartsEmpty)
{
    const QByteArray damaged[] = {"<ignoreList><item>abc/TLEN</item>",
                                  QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)};
    for (const QByteArray& bytes : damaged) {
        TemporaryHome home;
        const QString path = home.Path() + QStringLiteral("/ignoreList.xml");
        Write(path, bytes);
        CIgnoreList list;
        list.Load(path);
        EXPECT_TRUE(list.Keys().isEmpty());
        EXPECT_EQ(Read(path + QStringLiteral(".damaged")), bytes);
        ASSERT_TRUE(list.Save());
        EXPECT_EQ(Read(path), kDeclaration + "<ignoreList/>");
    }
}
