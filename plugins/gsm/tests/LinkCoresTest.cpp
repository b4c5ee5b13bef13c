#include "MobileCore.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

// The tests find the fake port modules first through LD_LIBRARY_PATH: all three in the full set; in the partial one
// (GsmLinkPartialTest) a tallow.module that exports nothing but libPortOpen, and no glint.module. The test program
// has no run path into the program's libs/, so the real modules stay out of reach.
namespace {

// The loaded copy of a fake module, held while the object lives.
class FakeModule
{
public:
    explicit FakeModule(const char* file) : m_handle(dlopen(file, RTLD_NOW | RTLD_NOLOAD)) {}
    ~FakeModule()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    bool Loaded() const { return m_handle != nullptr; }
    std::string Journal() const { return Call<const char* (*)()>("fakePortJournal")(); }
    void SetOpenResult(intptr_t handle) const { Call<void (*)(intptr_t)>("fakePortSetOpenResult")(handle); }
    void Feed(const char* text) const { Call<void (*)(const char*)>("fakePortFeed")(text); }

private:
    template <typename Function> Function Call(const char* name) const
    {
        return reinterpret_cast<Function>(dlsym(m_handle, name));
    }

    void* m_handle;
};

TEST(LinkCoresTest, SerialLinkGoesThroughTallow)
{
    CMobileCore link(kGsmLinkSerial);
    ASSERT_TRUE(link.CSerialCore::LoadModule());
    const FakeModule tallow("tallow.module");
    ASSERT_TRUE(tallow.Loaded());
    tallow.SetOpenResult(77);
    CUIntArray numbers;
    CStringArray names;
    EXPECT_EQ(link.EnumPorts(numbers, names), 1);
    EXPECT_EQ(numbers, CUIntArray{3});
    EXPECT_TRUE(link.OpenSerial(3));
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.Write("AT\r\n", 4, 9), 4);
    tallow.Feed("OK");
    char buffer[256] = {};
    EXPECT_EQ(link.Read(buffer, sizeof buffer, 0), 2);
    EXPECT_STREQ(buffer, "OK");
    EXPECT_TRUE(link.Close());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(tallow.Journal(), "enum\nopen 3\nwrite 77 AT\r\n 9\nread 77 255 0\nclose 77\n");
}

TEST(LinkCoresTest, BluetoothAndIrDALinksGoThroughTheirModules)
{
    CMobileCore bluetooth(kGsmLinkBluetooth);
    ASSERT_TRUE(bluetooth.CBlueCore::LoadModule());
    const FakeModule fathom("fathom.module");
    fathom.SetOpenResult(5);
    BluetoothDeviceRecord records[10] = {};
    EXPECT_EQ(bluetooth.EnumDevices(nullptr, records, 10), 1);
    EXPECT_TRUE(bluetooth.OpenBluetooth(records[0].address));
    EXPECT_EQ(bluetooth.Write("AT", 2, 0), 2);
    EXPECT_TRUE(bluetooth.Close());
    EXPECT_EQ(fathom.Journal(), "enum none 10 0\nopen 0011223344556677\nwrite 5 AT 0\nclose 5\n");

    CMobileCore irda(kGsmLinkIrDA);
    ASSERT_TRUE(irda.CIrCore::LoadModule());
    const FakeModule glint("glint.module");
    glint.SetOpenResult(0); // a valid IrDA handle: only -1 fails
    EXPECT_EQ(irda.Enum(), 0);
    EXPECT_TRUE(irda.OpenIrDA());
    EXPECT_TRUE(irda.IsOpen());
    EXPECT_TRUE(irda.Close());
    EXPECT_EQ(glint.Journal(), "open 0\nclose 0\n");
}

TEST(LinkCoresTest, FailedOpensLeaveTheLinkClosed)
{
    struct Case
    {
        int32_t kind;
        const char* module;
        intptr_t failure;
    } const cases[] = {
        {kGsmLinkSerial, "tallow.module", 0},
        {kGsmLinkBluetooth, "fathom.module", -1},
        {kGsmLinkIrDA, "glint.module", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        CMobileCore link(c.kind);
        ASSERT_TRUE(link.CSerialCore::LoadModule() && link.CBlueCore::LoadModule() && link.CIrCore::LoadModule());
        const FakeModule module(c.module);
        module.SetOpenResult(c.failure);
        const bool opened = c.kind == kGsmLinkSerial      ? link.OpenSerial(4)
                            : c.kind == kGsmLinkBluetooth ? link.OpenBluetooth(1)
                                                          : link.OpenIrDA();
        EXPECT_FALSE(opened);
        EXPECT_FALSE(link.IsOpen());
        char buffer[16];
        EXPECT_EQ(link.Write("AT", 2, 0), 0);
        EXPECT_EQ(link.Read(buffer, sizeof buffer, 0), 0);
        // A serial link answers true to Close whatever happened; the others say that nothing was open.
        EXPECT_EQ(link.Close(), c.kind == kGsmLinkSerial);
        EXPECT_EQ(module.Journal().find("write"), std::string::npos);
        module.SetOpenResult(77);
    }
}

TEST(LinkCoresTest, KindOutsideTheThreeIsNeverOpen)
{
    CMobileCore link(7);
    ASSERT_TRUE(link.CSerialCore::LoadModule());
    const FakeModule tallow("tallow.module");
    tallow.SetOpenResult(77);
    EXPECT_TRUE(link.OpenSerial(1)); // the part opens, but the link's kind names none of the parts
    EXPECT_FALSE(link.IsOpen());
    char buffer[16];
    EXPECT_EQ(link.Write("AT", 2, 0), 0);
    EXPECT_EQ(link.Read(buffer, sizeof buffer, 0), 0);
    EXPECT_TRUE(link.Close());
    EXPECT_EQ(tallow.Journal().find("write"), std::string::npos);
    EXPECT_FALSE(link.Exchange("AT", "OK", "\r", "ERROR", nullptr, 100));
    link.CSerialCore::Close();
}

TEST(LinkCoresTest, DestroyingAnOpenLinkClosesItAndFreesTheModuleLoadedOnce)
{
    {
        auto link = std::make_unique<CMobileCore>(kGsmLinkSerial);
        ASSERT_TRUE(link->CSerialCore::LoadModule());
        ASSERT_TRUE(link->CSerialCore::LoadModule());
        const FakeModule tallow("tallow.module");
        tallow.SetOpenResult(78);
        ASSERT_TRUE(link->OpenSerial(2));
        link.reset();
        EXPECT_NE(tallow.Journal().find("close 78\n"), std::string::npos);
    }
    EXPECT_FALSE(FakeModule("tallow.module").Loaded());
}

TEST(LinkCoresTest, LinksWithoutModuleOrExportsDoNothing)
{
    CMobileCore link(kGsmLinkSerial);
    // Nothing loaded: no open, no enumeration.
    EXPECT_FALSE(link.OpenSerial(1));
    CUIntArray numbers;
    CStringArray names;
    EXPECT_EQ(link.EnumPorts(numbers, names), 0);
    EXPECT_EQ(link.CBlueCore::EnumDevices(nullptr, nullptr, 10), 0);
}

// Only with the partial module set: glint.module is missing, and tallow.module exports libPortOpen alone.
TEST(PartialModuleTest, MissingModuleAndMissingExports)
{
    CMobileCore irda(kGsmLinkIrDA);
    EXPECT_FALSE(irda.CIrCore::LoadModule());
    EXPECT_FALSE(irda.OpenIrDA());

    CMobileCore serial(kGsmLinkSerial);
    ASSERT_TRUE(serial.CSerialCore::LoadModule());
    const FakeModule tallow("tallow.module");
    EXPECT_TRUE(serial.OpenSerial(9));
    char buffer[16];
    EXPECT_EQ(serial.Write("AT", 2, 0), 0);
    EXPECT_EQ(serial.Read(buffer, sizeof buffer, 0), 0);
    EXPECT_FALSE(serial.CSerialCore::Close());
    EXPECT_EQ(tallow.Journal(), "open 9\n");
}

} // namespace
