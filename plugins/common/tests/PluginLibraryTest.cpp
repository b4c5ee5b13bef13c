/*
 * Tests the plug-in library against a real host registry. The fixture creates the function
 * manager, registers the settings and log services, attaches the host table and opens a settings
 * store in a temporary directory; TearDown undoes this in reverse order. The tests cover string
 * lengths around the first read's 4096-character buffer, defaults for missing keys and for a null
 * store, and tags and levels on log lines. They also check that the XML sink follows Attach and
 * Detach, and that Detach drops the module's resources and the host.
 */
#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"

#include "FunctionManager.h"
#include "HostTable.h"
#include "LogService.h"
#include "RecordingLogView.h"
#include "Resources.h"
#include "SettingsServices.h"
#include "XmlFile.h"
#include "XmlLog.h"
#include "zaq/zaqSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The plug-in library against the host's own registry with its settings and log services, as a loaded plug-in
// meets them.
class PluginLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFunctionManager();
        // The settings services get the temporary directory, with a closing slash, as their base.
        RegisterSettingsServices({[this] { return directory.path() + u'/'; }});
        RegisterLogService();
        CPluginHost::Attach(HostTable());
        const QString path = directory.filePath(QStringLiteral("plugin.config"));
        // The init service answers the new store as its result; the file path goes in as UTF-16
        // through wParam.
        store = reinterpret_cast<zaqSettingsStore>(
            CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_INIT, reinterpret_cast<zaqWParam>(path.utf16())));
        ASSERT_NE(store, nullptr);
        CPluginHost::SetSettingsStore(store);
    }
    void TearDown() override
    {
        // The store is destroyed while the host is still attached, because CallService answers 0
        // once Detach has forgotten the table.
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_DESTROY, reinterpret_cast<zaqWParam>(store));
        CPluginHost::Detach();
        DeleteFunctionManager();
    }

    QTemporaryDir directory;
    // Holds the lines the host log received, read back through lines and LinesWithTag.
    RecordingLogView log;
    zaqSettingsStore store = nullptr;
};

// Puts 'ż' at every seventh character among the letters, so the text is not plain ASCII; at length
// 8, 'ż' sits at indexes 0 and 7.
QString LongText(qsizetype length)
{
    QString text;
    for (qsizetype i = 0; i < length; ++i)
        text += QChar(i % 7 == 0 ? u'ż' : u'a' + static_cast<char16_t>(i % 26));
    return text;
}

} // namespace

TEST_F(PluginLibraryTest, StringsOfAnyLengthAreReadWhole)
{
    // The lengths lie around 2048 and 4096 characters and reach far beyond them, so both the first
    // read and the bigger second read are exercised.
    for (const qsizetype length : {qsizetype(1), qsizetype(2047), qsizetype(2048), qsizetype(2049), qsizetype(4095),
                                   qsizetype(4096), qsizetype(5000), qsizetype(30000)}) {
        SCOPED_TRACE(length);
        const QString stored = LongText(length);
        const std::u16string key = QStringLiteral("Long/%1").arg(length).toStdU16String();
        // Each length has its own key, so every set stores a new value.
        ASSERT_EQ(SetSettingString(key.c_str(), stored), 1) << "a new value";
        QString value = QStringLiteral("untouched");
        EXPECT_EQ(GetSettingString(key.c_str(), QStringLiteral("default"), value), 1);
        EXPECT_EQ(value, stored);
    }
}

TEST_F(PluginLibraryTest, MissingValuesGiveTheDefault)
{
    QString value = QStringLiteral("untouched");
    EXPECT_EQ(GetSettingString(u"No/Such", QStringLiteral("domyślny"), value), 0);
    EXPECT_EQ(value, QStringLiteral("domyślny"));
    EXPECT_EQ(GetSettingInt(u"No/Such", -17), -17);

    EXPECT_EQ(SetSettingInt(u"Some/Int", 4711), 4711);
    EXPECT_EQ(GetSettingInt(u"Some/Int", 0), 4711);
    EXPECT_EQ(SetSettingInt(u"Some/Int", -3), -3);
    EXPECT_EQ(GetSettingInt(u"Some/Int", 0), -3);
}

TEST_F(PluginLibraryTest, WithoutAStoreNothingIsStoredAndDefaultsAreRead)
{
    // With no store the services refuse, so SetSettingInt gives -1 and both reads fall back to
    // their defaults.
    CPluginHost::SetSettingsStore(nullptr);
    EXPECT_EQ(SetSettingInt(u"Some/Int", 5), -1);
    EXPECT_EQ(SetSettingString(u"Some/Text", QStringLiteral("x")), 0);
    QString value;
    EXPECT_EQ(GetSettingString(u"Some/Text", QStringLiteral("d"), value), 0);
    EXPECT_EQ(value, QStringLiteral("d"));
    EXPECT_EQ(GetSettingInt(u"Some/Int", 9), 9);
}

TEST_F(PluginLibraryTest, LinesReachTheHostLogWithTheirTagAndWarningsWithout)
{
    PluginLog(u"TLEN", QStringLiteral("Tlen protocol plugin starting up..."), 1);
    ShowWarning(QStringLiteral("Błąd autoryzacji"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].tag, QStringLiteral("TLEN"));
    EXPECT_EQ(log.lines[0].text, QStringLiteral("Tlen protocol plugin starting up..."));
    EXPECT_EQ(log.lines[0].level, 1);
    // ShowWarning passes a null tag, which reaches the log as an empty tag.
    EXPECT_EQ(log.lines[1].tag, QString());
    EXPECT_EQ(log.lines[1].text, QStringLiteral("Błąd autoryzacji"));
    EXPECT_EQ(log.lines[1].level, -2);
}

TEST_F(PluginLibraryTest, XmlLinesGoToTheHostLogOnlyWhileAttached)
{
    const QString path = directory.filePath(QStringLiteral("list.xml"));
    const auto writeDamaged = [&path] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<list><item>");
    };
    // Clears the sink that the fixture's Attach set and then attaches again, so the test sees that
    // Attach alone sets it.
    SetXmlLogProc(nullptr);
    CPluginHost::Attach(HostTable());
    writeDamaged();
    EXPECT_FALSE(LoadXmlFile(path, XmlBackup::None).valid);
    // While attached, the damaged file gives exactly one line tagged XMLF.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("XMLF")).size(), 1);

    CPluginHost::Detach();
    writeDamaged();
    LoadXmlFile(path, XmlBackup::None);
    // Still one line: after Detach, the second damaged load logs nothing.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("XMLF")).size(), 1);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged.2"))) << "kept aside all the same";
}

TEST_F(PluginLibraryTest, DetachDropsTheModulesResourcesAndTheHost)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("p.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    // Registers a picture and a string for this module, so Detach has something to drop.
    RegisterResource(CPluginHost::Module(), RT_PNG, 101, picture);
    RegisterString(CPluginHost::Module(), 102, QStringLiteral("tekst"));
    ASSERT_EQ(LoadResourceData(CPluginHost::Module(), RT_PNG, 101), QByteArray("png"));
    // Any function of the library lies in the same module, so both ways give the same handle.
    EXPECT_EQ(CPluginHost::Module(), ModuleFromAddress(reinterpret_cast<const void*>(&GetSettingInt)));

    CPluginHost::Detach();
    EXPECT_TRUE(LoadResourceData(CPluginHost::Module(), RT_PNG, 101).isEmpty());
    EXPECT_TRUE(LoadModuleString(CPluginHost::Module(), 102).isEmpty());
    EXPECT_EQ(CPluginHost::Table(), nullptr);
    EXPECT_EQ(CPluginHost::SettingsStore(), nullptr);
    EXPECT_FALSE(CPluginHost::ServiceExists(ZAQ_SERVICE_SETTINGS_GET));
    // With the table gone, the read answers the default without reaching the host.
    EXPECT_EQ(GetSettingInt(u"Some/Int", 3), 3);
    // Attaches again so that TearDown's destroy call still reaches the settings service.
    CPluginHost::Attach(HostTable());
}
