/*
 * Tests the module lookup helpers: addresses and names map back to the running program or to a
 * library loaded through CLibrary, unknown input gives a null handle or an empty path, and lookup
 * by name never loads a file. The test plugin is taken from the folder named by
 * ZAQ_PLUGIN_TEST_DIR.
 */
#include "sys/Library.h"
#include "sys/Module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// A function of the test program itself, whose address has to map to the program's module.
int FunctionInTheProgram()
{
    return 1;
}

QString TestPluginPath()
{
    return QDir(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR")).filePath(QStringLiteral("zaq_test_plugin.plug"));
}

} // namespace

TEST(Module, AddressesInTheProgramMapToTheProgramAndItsPath)
{
    const HMODULE program = ModuleFromAddress(reinterpret_cast<const void*>(&FunctionInTheProgram));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, GetProgramModule());
    // The expected path is /proc/self/exe resolved to its target, so the module's path must come
    // back as a canonical path.
    EXPECT_EQ(GetModuleFileName(program), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
}

TEST(Module, UnknownAddressesAndHandlesGiveNothing)
{
    EXPECT_EQ(ModuleFromAddress(nullptr), nullptr);
    EXPECT_EQ(GetModuleFileName(nullptr), QString());
    int onTheStack = 0;
    // A stack address lies in no loaded object, so it has to map to no module.
    EXPECT_EQ(ModuleFromAddress(&onTheStack), nullptr);
}

TEST(Library, LoadedLibraryHasItsOwnModuleAndPath)
{
    std::unique_ptr<CLibrary> library = CLibrary::Load(TestPluginPath());
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library->Module(), nullptr);
    EXPECT_NE(library->Module(), GetProgramModule());

    void* exported = library->GetProcAddress("pluginLoad");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(ModuleFromAddress(exported), library->Module());
    EXPECT_TRUE(library->Contains(exported));
    // Contains has to tell the library's own addresses from the program's.
    EXPECT_FALSE(library->Contains(reinterpret_cast<const void*>(&FunctionInTheProgram)));
    EXPECT_EQ(GetModuleFileName(library->Module()), QFileInfo(TestPluginPath()).absoluteFilePath());
    EXPECT_EQ(library->GetProcAddress("noSuchExport"), nullptr);
}

TEST(Library, MissingFileGivesTheLoadersMessage)
{
    QString error;
    EXPECT_EQ(CLibrary::Load(QStringLiteral("/nonexistent/none.plug"), &error), nullptr);
    // The error has to carry the loader's message, which names the missing file.
    EXPECT_TRUE(error.contains(QStringLiteral("none.plug"))) << error.toStdString();
}

TEST(Module, LoadedObjectsAreFoundByPathOrFileNameAndNothingIsLoaded)
{
    const QString programPath = GetModuleFileName(GetProgramModule());
    EXPECT_EQ(GetModuleHandle(programPath), GetProgramModule());
    EXPECT_EQ(GetModuleHandle(QFileInfo(programPath).fileName()), GetProgramModule());

    const QByteArray pluginPath = QFile::encodeName(TestPluginPath());
    ASSERT_TRUE(QFileInfo::exists(TestPluginPath()));
    // Before the load neither the full path nor the bare file name finds the plugin, and dlopen
    // with RTLD_NOLOAD then shows the lookup did not load it along the way.
    EXPECT_EQ(GetModuleHandle(TestPluginPath()), nullptr);
    EXPECT_EQ(GetModuleHandle(QStringLiteral("zaq_test_plugin.plug")), nullptr);
    EXPECT_EQ(dlopen(pluginPath.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the search loaded the file";

    std::unique_ptr<CLibrary> library = CLibrary::Load(TestPluginPath());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(GetModuleHandle(TestPluginPath()), library->Module());
    EXPECT_EQ(GetModuleHandle(QStringLiteral("zaq_test_plugin.plug")), library->Module());
    // An empty name finds nothing, and a path in another folder finds nothing even though the file
    // name matches, so a given folder has to match too.
    EXPECT_EQ(GetModuleHandle(QString()), nullptr);
    EXPECT_EQ(GetModuleHandle(QStringLiteral("/nonexistent/zaq_test_plugin.plug")), nullptr);
}
