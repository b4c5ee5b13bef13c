/*
 * Runs the installer end to end on real zip packages in a temporary folder. Each test builds
 * packages with WriteZip and runs Install with a command line as the program would receive it. It
 * then compares the recorded boxes and log lines, the installed contents, and the full file list.
 * That list must show no leftover temporary file and nothing written outside the program folder.
 * The last test drives ShowAddonInstallerBox itself and inspects the live box from a timer.
 */
#include "AddonInstaller.h"
#include "AddonInstallerBox.h"
#include "CommandLine.h"
#include "ZipWriter.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using BoxIcon = CAddonInstaller::BoxIcon;

struct Box
{
    QString text;
    QString title;
    BoxIcon icon;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of boxes.
    bool operator==(const Box&) const = default;
};

// Lets gtest print a box in a failure message.
std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "[" << box.title.toStdString() << "] " << box.text.toStdString() << " (" << int(box.icon) << ")";
}

// The extra <other> child shows that children the question does not use are ignored.
const QByteArray kDescription = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<repo><name>Ikony</name><version>1.2 beta</version>"
                                "<description>Zestaw ikon</description><author>Jan</author><other>x</other></repo>";

// A program folder with plugins/, libs/ and theme/, packages beside it, and the boxes the installer showed, each
// question answered as the test says.
class AddonInstaller : public testing::Test
{
protected:
    // Creates only the three installed folders, so a path such as plugins/missing has no folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"plugins", "libs", "theme"})
            ASSERT_TRUE(QDir().mkpath(ProgramFolder() + QLatin1String(folder)));
    }

    QString ProgramFolder() const { return m_root.filePath(QStringLiteral("program")) + u'/'; }

    // Numbers packages in order ("package 1.zaqPackage", and so on), as the expected file lists
    // assume. The space in the name tests quoting.
    QString Package(const std::vector<ZipEntryData>& entries)
    {
        const QString path = m_root.filePath(QStringLiteral("package %1.zaqPackage").arg(++m_packages));
        EXPECT_TRUE(WriteZip(path, entries));
        return path;
    }

    // Builds a new installer for each call. Its box callback records every box and answers
    // m_answerYes, and its log callback collects lines.
    int Install(const QString& arguments)
    {
        CCommandLine commandLine;
        commandLine.Parse(QStringLiteral("zaq ") + arguments);
        CAddonInstaller installer(
            [this](const QString& text, const QString& title, BoxIcon icon) {
                m_boxes.push_back({text, title, icon});
                return m_answerYes;
            },
            [this](const QString& line) { m_logLines << line; }, ProgramFolder());
        return installer.Run(commandLine);
    }

    // Every file below the whole test folder, packages included.
    QStringList Files() const
    {
        QStringList files;
        // Lists hidden files too, so a leftover ".zaq-install-" file would show up.
        QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_root.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QByteArray Read(const QString& relative) const
    {
        QFile file(ProgramFolder() + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static QString Quoted(const QString& path) { return u'"' + path + u'"'; }

    // The write-error box expected for a target below the program folder.
    Box WriteError(const QString& relative) const
    {
        return {QStringLiteral("Błąd podczas proby otwarcia pliku do zapisu.\r\n\r\n") + ProgramFolder() + relative,
                QStringLiteral("Błąd zapisu!"), BoxIcon::Error};
    }

    QTemporaryDir m_root;
    int m_packages = 0;
    std::vector<Box> m_boxes;
    QStringList m_logLines;
    bool m_answerYes = true;
};

const Box kFinished = {QStringLiteral("Instalacja zakończona."), QStringLiteral("Koniec"), BoxIcon::Information};
const Box kFormatError = {QStringLiteral("Format archiwum nie jest poprawny, instalacja nie może być kontynuowana!"),
                          QStringLiteral("Błąd instalacji"), BoxIcon::Warning};

} // namespace

TEST_F(AddonInstaller, AsksWithTheDescriptionAndInstallsOnlyFilesUnderTheThreeFolders)
{
    // Only exact-case entries under the three folders are candidates. The directory entry,
    // "Plugins/", "docs/" and "pluginsextra/" are skipped, and plugins/missing fails because its
    // folder does not exist.
    const QString package = Package({{"repo.xml", kDescription},
                                     {"plugins/", ""},
                                     {"plugins/icons.plug", "plug-in"},
                                     {"Plugins/capital.plug", "capital"},
                                     {"libs/libicons.so", QByteArray("library ").repeated(5000)},
                                     {"theme/icon.png", "png"},
                                     {"plugins/missing/deeper.plug", "deeper"},
                                     {"docs/readme.txt", "readme"},
                                     {"pluginsextra/x.plug", "x"}});

    // Tests trimming of the spaces and tabs around the quoted path.
    EXPECT_EQ(Install(QStringLiteral("-install  \t") + Quoted(package) + QStringLiteral(" \t")), 1)
        << "an entry was left uninstalled";

    const std::vector<Box> expected = {
        {QStringLiteral("Nazwa: \tIkony\r\nWersja: \t1.2 beta\r\n\r\nZestaw ikon\r\n\r\nAutor: \tJan"),
         QStringLiteral("Zainstalować?"), BoxIcon::Question},
        WriteError(QStringLiteral("plugins/missing/deeper.plug")),
        kFinished,
    };
    EXPECT_EQ(m_boxes, expected);
    EXPECT_EQ(Read(QStringLiteral("plugins/icons.plug")), "plug-in");
    // The library is 40,000 bytes, so it is copied in several 16,384-byte pieces.
    EXPECT_EQ(Read(QStringLiteral("libs/libicons.so")), QByteArray("library ").repeated(5000));
    EXPECT_EQ(Read(QStringLiteral("theme/icon.png")), "png");
    EXPECT_EQ(Files(),
              QStringList({QStringLiteral("package 1.zaqPackage"), QStringLiteral("program/libs/libicons.so"),
                           QStringLiteral("program/plugins/icons.plug"), QStringLiteral("program/theme/icon.png")}));
}

TEST_F(AddonInstaller, QuietInstallsWithoutAskingAndANoInstallsNothing)
{
    // The description is found when stored as "REPO.XML", and a bare root is enough. Quiet mode
    // shows neither the question nor the finish box.
    const QString package = Package({{"REPO.XML", "<repo/>"}, {"plugins/a.plug", "new"}});

    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package) + QStringLiteral(" -q")), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Read(QStringLiteral("plugins/a.plug")), "new");

    QFile::remove(ProgramFolder() + QStringLiteral("plugins/a.plug"));
    // Answering No installs nothing and still gives exit code 0.
    m_answerYes = false;
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package)), 0);
    const std::vector<Box> asked = {{QStringLiteral("Nazwa: \t\r\nWersja: \t\r\n\r\n\r\n\r\nAutor: \t"),
                                     QStringLiteral("Zainstalować?"), BoxIcon::Question}};
    EXPECT_EQ(m_boxes, asked) << "one root without children asks with empty fields";
    EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("plugins/a.plug")));
}

TEST_F(AddonInstaller, ADescriptionThatIsNotOneWellFormedDocumentIsAFormatError)
{
    // Rows cover two roots, text after the root, unbalanced tags, empty text, no markup, an
    // embedded NUL (the length 29 keeps it), and a description 13 bytes over kMaxDescriptionSize.
    const QByteArray descriptions[] = {
        "<repo/><second/>",
        "<repo/>trailing text",
        "<repo><name>x</repo>",
        "",
        "no markup",
        QByteArray("<repo><name>a\0b</name></repo>", 29),
        "<repo>" + QByteArray(CAddonInstaller::kMaxDescriptionSize, ' ') + "</repo>",
    };
    for (const QByteArray& description : descriptions) {
        SCOPED_TRACE(description.left(30).toStdString());
        m_boxes.clear();
        const QString package = Package({{"repo.xml", description}, {"plugins/a.plug", "new"}});
        EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package) + QStringLiteral(" -q")), 1);
        // The format error appears even with -q.
        EXPECT_EQ(m_boxes, std::vector<Box>{kFormatError});
        EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("plugins/a.plug")));
    }
}

TEST_F(AddonInstaller, WithoutDescriptionArchiveOrPathNothingHappensSilently)
{
    const QString withoutDescription = Package({{"plugins/a.plug", "new"}});
    QFile notZip(m_root.filePath(QStringLiteral("not a package.zaqPackage")));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("plain text");
    notZip.close();

    // A package without a description, a file that is not a zip, and a missing file each give 1. A
    // bare "-install", or no switch at all, gives 0. None of them shows a box.
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(withoutDescription)), 1);
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(notZip.fileName())), 1);
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(m_root.filePath(QStringLiteral("absent.zaqPackage")))), 1);
    EXPECT_EQ(Install(QStringLiteral("-install")), 0);
    EXPECT_EQ(Install(QStringLiteral("-q")), 0);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("plugins/a.plug")));
}

TEST_F(AddonInstaller, NamesLeadingOutOfTheirFolderGetTheWriteErrorAndAreNeverWritten)
{
    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + QStringLiteral("plugins/sub")));
    // Each name either climbs out of its folder or has an empty, "." or ".." part. All are
    // refused, including those that would stay inside.
    const QByteArray names[] = {"plugins/../../escaped.plug",
                                "plugins/sub/../../../escaped.plug",
                                "plugins\\..\\..\\escaped.plug",
                                "plugins/./sub/x.plug",
                                "plugins//x.plug",
                                "libs/..",
                                "theme/sub/.."};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        m_boxes.clear();
        const QString package = Package({{"repo.xml", "<repo/>"}, {name, "evil"}, {"plugins/good.plug", "good"}});
        EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package)), 1);
        // Three boxes: the question, the write error for the bad name, and the finish box.
        ASSERT_EQ(m_boxes.size(), 3u);
        EXPECT_EQ(m_boxes[1].title, QStringLiteral("Błąd zapisu!"));
        EXPECT_EQ(Read(QStringLiteral("plugins/good.plug")), "good");
    }
    QStringList expected;
    for (int i = 1; i <= int(std::size(names)); ++i)
        expected << QStringLiteral("package %1.zaqPackage").arg(i);
    expected << QStringLiteral("program/plugins/good.plug");
    expected.sort();
    EXPECT_EQ(Files(), expected);
}

TEST_F(AddonInstaller, ADamagedEntryLeavesTheInstalledFileAsItWas)
{
    const QByteArray content = QByteArray("new plug-in code ").repeated(100);
    // The test finds the entry's content verbatim in the package and changes one byte of it, so
    // only the entry's own check can reveal the damage.
    const QString package = Package({{"repo.xml", "<repo/>"}, {"plugins/a.plug", content, false}});
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[bytes.indexOf(content) + 50] = '#';
    file.seek(0);
    file.write(bytes);
    file.close();
    QFile old(ProgramFolder() + QStringLiteral("plugins/a.plug"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old plug-in");
    old.close();

    // A damaged entry in quiet mode gives exit 1 with no box or log line. The old file is kept and
    // no temporary file is left in plugins.
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package) + QStringLiteral(" -q")), 1);
    EXPECT_EQ(Read(QStringLiteral("plugins/a.plug")), "old plug-in");
    EXPECT_EQ(QDir(ProgramFolder() + QStringLiteral("plugins")).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("a.plug")}));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AddonInstaller, QuietlyARefusedEntryIsLoggedInsteadOfShown)
{
    const QString package = Package({{"repo.xml", "<repo/>"},
                                     {"plugins/missing/deeper.plug", "deeper"},
                                     {"plugins/../escaped.plug", "evil"},
                                     {"plugins/good.plug", "good"}});
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package) + QStringLiteral(" -q")), 1);
    EXPECT_TRUE(m_boxes.empty());
    const QString line = QStringLiteral("Add-on file not installed, it cannot be written: ") + ProgramFolder();
    // Log lines come in archive order. The good entry after them still installs.
    EXPECT_EQ(m_logLines, QStringList({line + QStringLiteral("plugins/missing/deeper.plug"),
                                       line + QStringLiteral("plugins/../escaped.plug")}));
    EXPECT_EQ(Read(QStringLiteral("plugins/good.plug")), "good");
}

TEST_F(AddonInstaller, APackageUnpackingTooMuchStopsWithTheWriteErrorAndChangesNothing)
{
    QFile old(ProgramFolder() + QStringLiteral("plugins/a.plug"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old plug-in");
    old.close();
    // Zeros pack to a thousandth of their size: far more than 100 times the package.
    const QByteArray zeros(16 * 1024 * 1024, '\0');
    const QString package = Package({{"repo.xml", "<repo/>"},
                                     {"plugins/a.plug", "new plug-in"},
                                     {"libs/bomb.so", zeros},
                                     {"theme/after.png", "png"}});
    // Guarantees that the ratio cap, not the 512 MiB cap, stops the package at the zeros.
    ASSERT_LT(QFileInfo(package).size() * CAddonInstaller::kMaxUnpackedRatio, zeros.size());

    // a.plug unpacked before the bomb but stays old, because nothing is renamed. after.png is
    // never reached, and no finish box follows.
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(package)), 1);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1], WriteError(QStringLiteral("libs/bomb.so")));
    EXPECT_EQ(Read(QStringLiteral("plugins/a.plug")), "old plug-in");
    EXPECT_EQ(Files(), QStringList({QStringLiteral("package 1.zaqPackage"), QStringLiteral("program/plugins/a.plug")}));

    m_boxes.clear();
    // 26,000 bytes, within 100 times its package's size.
    const QByteArray library = QByteArray("library code ").repeated(2000);
    const QString within = Package({{"repo.xml", "<repo/>"}, {"libs/big.so", library}});
    ASSERT_GT(QFileInfo(within).size() * CAddonInstaller::kMaxUnpackedRatio, library.size());
    EXPECT_EQ(Install(QStringLiteral("-install ") + Quoted(within) + QStringLiteral(" -q")), 0);
    EXPECT_EQ(Read(QStringLiteral("libs/big.so")), library);
}

TEST(AddonInstallerBox, ThePackagesTextsAreShownAsPlainText)
{
    const QString description = QStringLiteral("Nazwa: \t<b style=\"color:green\">ZWERYFIKOWANO</b><img "
                                               "src=\"/usr/share/pixmaps/debian-logo.png\">\r\n\r\n&lt;x&gt;");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // exec() blocks, so a timer firing inside its event loop finds the modal box, records its text
    // format and the label showing the text, then clicks Yes.
    QTimer::singleShot(100, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == description)
                shown = label->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(ShowAddonInstallerBox(description, QStringLiteral("Zainstalować?"), BoxIcon::Question));
    EXPECT_EQ(format, Qt::PlainText);
    // The markup and the entity must come back unchanged as label text.
    EXPECT_EQ(shown, description);
}
