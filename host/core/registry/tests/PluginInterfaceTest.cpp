/*
 * Loads a test plug-in library from the directory named by ZAQ_PLUGIN_TEST_DIR and drives its
 * exported entry points the way the host does: query its info, load it with the host table, then
 * unload it. During load, the plug-in registers a service and hooks an event through that table.
 * The tests check both through g_pFunctionManager and g_pEventManager, and check that unloading
 * the plug-in, or removing by module, takes them away again.
 */
#include "RegistryFixture.h"

#include "HostTable.h"
#include "LogService.h"
#include "sys/Library.h"
#include "zaq/zaqPlugin.h"

#include <QDir>

namespace {

QString TestPluginPath()
{
    return QDir(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR")).filePath(QStringLiteral("zaq_test_plugin.plug"));
}

using PluginInterfaceTest = RegistryFixture;

} // namespace

TEST_F(PluginInterfaceTest, LoadedPluginRegistersAServiceAndHooksAnEventThatTheHostCalls)
{
    // Registers the log service so the plug-in's start-up line reaches the recording view under
    // the tag TPLG.
    RegisterLogService();
    QString error;
    std::unique_ptr<CLibrary> library = CLibrary::Load(TestPluginPath(), &error);
    ASSERT_NE(library, nullptr) << error.toStdString();

    auto query = library->GetProc<zaqQueryPlugInfoProc>(ZAQ_EXPORT_QUERY_PLUG_INFO);
    auto load = library->GetProc<zaqPluginLoadProc>(ZAQ_EXPORT_PLUGIN_LOAD);
    auto unload = library->GetProc<zaqPluginUnloadProc>(ZAQ_EXPORT_PLUGIN_UNLOAD);
    ASSERT_TRUE(query && load && unload);

    const zaqPluginInfo* info = query(0, 0);
    EXPECT_EQ(QString::fromUtf16(info->name), QStringLiteral("Test plug-in"));
    EXPECT_EQ(info->version, ZAQ_MAKE_VERSION(0, 3, 25, 318));
    EXPECT_EQ(info->type, static_cast<uint32_t>(zaqPluginTool));

    // Load answers 0. After it, the service doubles its argument (21 gives 42), and the hooked
    // event answers 5 when given 5.
    ASSERT_EQ(load(zaqLoadAtStartup, HostTable()), 0);
    EXPECT_EQ(g_pFunctionManager->CallService(u"TestPlugin/Double", 21, 0), 42);
    EXPECT_EQ(g_pEventManager->FireEvent(u"TestPlugin/Event", 0, 5), 5);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("TPLG")), QStringList{QStringLiteral("test plug-in started")});

    const auto record = g_pFunctionManager->FindService(u"TestPlugin/Double");
    ASSERT_TRUE(record.has_value());
    // The handler's address lies inside the library, which ties the record to the module that the
    // second test removes by.
    EXPECT_TRUE(library->Contains(reinterpret_cast<const void*>(record->handler)))
        << "the service's code lies in the plug-in's module";

    // After unload, the service is gone and firing the event answers 0.
    EXPECT_EQ(unload(zaqLoadHostShutdown), 0);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"TestPlugin/Double"), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"TestPlugin/Event", 0, 5), 0);
}

TEST_F(PluginInterfaceTest, ServicesAndHooksOfAModuleCanBeRemovedTogether)
{
    std::unique_ptr<CLibrary> library = CLibrary::Load(TestPluginPath());
    ASSERT_NE(library, nullptr);
    // The load result is ignored here. The two removal counts of 1 show that the plug-in added
    // exactly one service and one hook.
    library->GetProc<zaqPluginLoadProc>(ZAQ_EXPORT_PLUGIN_LOAD)(zaqLoadByUser, HostTable());

    EXPECT_EQ(g_pFunctionManager->RemoveServicesOfModule(library->Module()), 1);
    EXPECT_EQ(g_pEventManager->UnhookModule(library->Module()), 1);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"TestPlugin/Double"), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"TestPlugin/Event", 0, 5), 0);
}
