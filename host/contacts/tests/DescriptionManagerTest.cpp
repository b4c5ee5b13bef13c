/*
 * Tests the description store. DescriptionCodec turns line breaks and backslashes into escape
 * sequences and back, with a flag choosing between the current form and the older one.
 * CDescriptionManager keeps a list of descriptions in an XML file and fills and reads a combo box
 * from it. Each fixture test gets its own temporary folder for the file and a recording log view.
 * Some tests close a scope before reading the file, so the manager is gone before its file is
 * checked.
 */
#include "ComboBox.h"
#include "ControlTexts.h"
#include "DescriptionCodec.h"
#include "DescriptionManager.h"
#include "FileContents.h"
#include "RecordingLogView.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DescriptionManagerTest : public testing::Test
{
protected:
    QString Path() const { return folder.filePath(QStringLiteral("descs.xml")); }

    QTemporaryDir folder;
    RecordingLogView log;
};

} // namespace

// In the escaping form a backslash is doubled and CR and LF become backslash-r and backslash-n. So
// a literal backslash before an n encodes as two backslashes and an n, and decodes back unchanged.
// Each listed text, including a trailing backslash and a null string, must survive Encode then
// Decode with the flag true.
TEST(DescriptionCodec, LineBreaksAndBackslashesSurviveTheRoundTrip)
{
    const QString descriptions[] = {
        QStringLiteral("dwie\r\nlinie"),
        QStringLiteral("C:\\new\\rok"),
        QStringLiteral("\\"),
        QStringLiteral("\\\\n"),
        QStringLiteral("koniec\\"),
        QStringLiteral("\n\r"),
        QString(),
    };
    for (const QString& description : descriptions)
        EXPECT_EQ(DescriptionCodec::Decode(DescriptionCodec::Encode(description), true), description)
            << description.toStdString();
    EXPECT_EQ(DescriptionCodec::Encode(QStringLiteral("a\r\nb")), QStringLiteral("a\\r\\nb"));
    EXPECT_EQ(DescriptionCodec::Encode(QStringLiteral("a\\nb")), QStringLiteral("a\\\\nb"));
}

// With the flag false, only backslash-r and backslash-n pairs are undone, and a doubled backslash
// or any other escape stays as written. For example, a stored "C:" path with a backslash-n becomes
// "C:", a line feed and "ew", which is the loss the escaping form prevents.
TEST(DescriptionCodec, OlderTextsDecodeAsTheyAlwaysDid)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\\r\\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("C:\\new"), QStringLiteral("C:\new")},
        {QStringLiteral("a\\\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("\\x"), QStringLiteral("\\x")},
    };
    for (const auto& [stored, description] : cases)
        EXPECT_EQ(DescriptionCodec::Decode(stored, false), description) << stored.toStdString();
}

// Each description lands encoded inside an entry element, and an empty one as a self-closing
// entry. XML special characters come back intact on reload.
TEST_F(DescriptionManagerTest, DescriptionsRoundTripThroughTheFile)
{
    const QStringList descriptions = {QStringLiteral("dwie\r\nlinie"), QStringLiteral("ścieżka C:\\new"), QString(),
                                      QStringLiteral("<&>\"")};
    {
        CDescriptionManager manager(Path());
        manager.SetDescriptions(descriptions);
    }
    const QByteArray file = ReadFile(Path());
    EXPECT_TRUE(file.contains("<entry>dwie\\r\\nlinie</entry>")) << file.toStdString();
    EXPECT_TRUE(file.contains("<entry/>")) << file.toStdString();
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><descStore")) << file.toStdString();
    const CDescriptionManager reloaded(Path());
    EXPECT_EQ(reloaded.Descriptions(), descriptions);
}

// An older file is read with the old decoding. The next load sees the file rewritten in the
// escaping form, with the earlier file kept beside it under a .bak suffix. Both loads must give
// the same descriptions.
TEST_F(DescriptionManagerTest, AnOlderFileReadsAsBeforeAndIsWrittenInTheEscapingForm)
{
    WriteFile(Path(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><descStore>"
                      "<entry>raz\\r\\ndwa</entry><entry>C:\\\\x</entry></descStore>");
    {
        const CDescriptionManager manager(Path());
        EXPECT_EQ(manager.Descriptions(), QStringList({QStringLiteral("raz\r\ndwa"), QStringLiteral("C:\\\\x")}));
    }
    const CDescriptionManager rewritten(Path());
    EXPECT_EQ(rewritten.Descriptions(), QStringList({QStringLiteral("raz\r\ndwa"), QStringLiteral("C:\\\\x")}));
    EXPECT_TRUE(QFile::exists(Path() + QStringLiteral(".bak")));
}

// FillDescCombo drops the existing item, adds two fixed items and then the descriptions, and
// selects the first. PickDescription returns the description at the selection, or the current text
// when the first fixed item or nothing is selected; for example, position 2 gives the first stored
// description.
TEST_F(DescriptionManagerTest, ComboListsTheTwoFixedItemsThenTheDescriptions)
{
    CDescriptionManager manager(Path());
    manager.SetDescriptions({QStringLiteral("w pracy"), QStringLiteral("dwie\r\nlinie")});
    CComboBox combo;
    combo.AddString(QStringLiteral("stary"));
    manager.FillDescCombo(&combo);
    EXPECT_EQ(ComboTexts(combo),
              QStringList({QStringLiteral("< predefiniowane opisy >"), QStringLiteral("< zarządzaj >"),
                           QStringLiteral("w pracy"), QStringLiteral("dwie\r\nlinie")}));
    EXPECT_EQ(combo.GetCurSel(), 0);

    const QString current = QStringLiteral("mój opis");
    struct Case
    {
        int position;
        QString picked;
    };
    const Case cases[] = {
        {0, current},
        {2, QStringLiteral("w pracy")},
        {3, QStringLiteral("dwie\r\nlinie")},
        {-1, current},
    };
    for (const Case& c : cases) {
        combo.SetCurSel(c.position);
        EXPECT_EQ(manager.PickDescription(&combo, current), c.picked) << c.position;
    }
}

// A missing file is not an error: the store starts empty and the combo still gets its two fixed
// items.
TEST_F(DescriptionManagerTest, AMissingFileStartsAnEmptyStore)
{
    CDescriptionManager manager(Path());
    EXPECT_TRUE(manager.Descriptions().isEmpty());
    CComboBox combo;
    manager.FillDescCombo(&combo);
    EXPECT_EQ(combo.GetCount(), 2);
}
