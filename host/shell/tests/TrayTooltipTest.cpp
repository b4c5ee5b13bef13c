/*
 * Tests CTrayTooltip, which builds the rich HTML tip shown when the pointer rests on the tray icon
 * and lends status images to the tooltip by number while it is visible. The fixture publishes its
 * own protocol and graph managers through the global pointers. Helpers register accounts, push
 * own-status events through CProtocolManager::OnProtocolEvent and attach a one-image icon set, and
 * BuildTip or TrayProc then reads that state.
 */
#include "GraphManager.h"
#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "TrayTooltip.h"

#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TrayTooltipTest : public RegistryFixture
{
protected:
    // Both managers must be published globally before the tooltip is built; the owner window is
    // sized 200x200 for the tooltip to attach to.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        graph = std::make_unique<CGraphManager>(folder.path() + '/', folder.path() + '/',
                                                [](const QString&, const QString&) {});
        g_pGraphManager = graph.get();
        owner.resize(200, 200);
        tooltip = std::make_unique<CTrayTooltip>(&owner);
    }
    void TearDown() override
    {
        tooltip.reset();
        g_pGraphManager = nullptr;
        graph.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        RegistryFixture::TearDown();
    }

    // AddProtocol writes the assigned network id back into the struct, which is returned so tests
    // can match it in the tip.
    int32_t Add(const char16_t* netClass, const char16_t* name, uint32_t flags = 0)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = name;
        protocol.flags = flags;
        protocols->AddProtocol(&protocol);
        return protocol.netId;
    }
    // Sends the own-status change as an after-phase event with the presence passed as lParam, the
    // way a protocol reports it.
    void OwnStatus(const char16_t* netClass, int32_t status, const char16_t* description)
    {
        zaqPresence presence{};
        presence.size = sizeof(zaqPresence);
        presence.status = status;
        presence.description = description;
        const zaqProtocolEvent event{sizeof(zaqProtocolEvent), netClass, 1, zaqEventOwnStatus, zaqPhaseAfter, nullptr};
        protocols->OnProtocolEvent(&event, reinterpret_cast<zaqLParam>(&presence));
    }
    // The set "<net class>/Icon" with one image, standing for `status`.
    void AddStatusIcon(const QString& netClass, int32_t status)
    {
        statusImage.name = netClass + "/Icon/away";
        statusImage.image = CxImage(QImage(16, 16, QImage::Format_ARGB32));
        CIconSet* set = graph->AddIconSet(netClass + "/Icon", 1, nullptr);
        // The set stores a pointer, so statusImage is a fixture member that lives as long as the
        // graph manager; statusMap sends the status to index 0.
        set->statusImages.push_back(&statusImage);
        set->statusMap.emplace_back(status, 0);
    }

    QTemporaryDir folder;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CGraphManager> graph;
    CGraphEntry statusImage;
    CWnd owner;
    std::unique_ptr<CTrayTooltip> tooltip;
};

// Trace: the own status is 4 with the text a<b. TLEN has an empty name, so its row reads TLEN :: 1
// using the net id, and its image is lent as handle 1. GG is hidden and left out. JAB has no icon
// set, so its first cell holds text instead of an ximage tag. Every title and description is
// HTML-escaped.
TEST_F(TrayTooltipTest, TheTipListsTheOwnStatusAndEveryVisibleAccountWithEscapedTexts)
{
    Add(u"TLEN", u"");
    Add(u"GG", u"Ukryty", zaqProtocolHidden);
    Add(u"JAB", u"Jab & <co>");
    AddStatusIcon("TLEN", 4);
    protocols->SetStatusAll(4, "a<b", 0);
    OwnStatus(u"TLEN", 4, u"opis & \"x\"");
    OwnStatus(u"GG", 1, u"niewidać");
    OwnStatus(u"JAB", 5, u"");

    const QString tip = tooltip->BuildTip();
    EXPECT_EQ(tip, QStringLiteral("<table><tr><td>Zaraz wracam\r\n<font color=#666666 size=3>a&lt;b</font></td></tr>"
                                  "</table><hr color=#DEDEDE><br><table>"
                                  "<tr><td align=left width=20><ximage handle=1></td><td align=left>TLEN :: 1</td>"
                                  "<td align=left></td></tr><tr><td colspan=3><font color=#666666 size=3>"
                                  "opis &amp; &quot;x&quot;</font></td></tr>"
                                  "<tr><td align=left width=20>xa</td><td align=left>Jab &amp; &lt;co&gt;</td>"
                                  "<td align=left></td></tr><tr><td colspan=3><font color=#666666 size=3>"
                                  "</font></td></tr></table>"));
}

// With no accounts the own status is Niedostępny and the account table is empty; status 9 has no
// name, so it shows as Nieznany.
TEST_F(TrayTooltipTest, WithoutADescriptionTheOwnStatusStandsAloneAndUnknownStatusesAreNamedSo)
{
    EXPECT_EQ(tooltip->BuildTip(), QStringLiteral("<table><tr><td>Niedostępny</td></tr></table><hr color=#DEDEDE><br>"
                                                  "<table></table>"));
    Add(u"TLEN", u"Tlen");
    OwnStatus(u"TLEN", 9, u"");
    EXPECT_TRUE(tooltip->BuildTip().startsWith(QStringLiteral("<table><tr><td>Nieznany</td>")));
}

// TrayProc is static and finds the tooltip through userData; the short waits let the show and hide
// take effect.
TEST_F(TrayTooltipTest, ImagesAreLentByNumberAndTakenBackWhenTheTipHides)
{
    Add(u"TLEN", u"Tlen");
    AddStatusIcon("TLEN", 7);
    TrayIconNotify notify{};
    notify.size = sizeof(TrayIconNotify);
    notify.point = {50, 50};
    notify.userData = tooltip.get();

    notify.message = kTrayHoverBegan;
    CTrayTooltip::TrayProc(&notify, 0);
    QTest::qWait(50);
    EXPECT_TRUE(tooltip->ToolTip().IsVisible());
    EXPECT_EQ(tooltip->ToolTip().FindImage(1), &statusImage.image.Image());

    notify.message = kTrayHoverEnded;
    CTrayTooltip::TrayProc(&notify, 0);
    QTest::qWait(50);
    EXPECT_FALSE(tooltip->ToolTip().IsVisible());
    // Hiding takes the lent image back, so handle 1 no longer resolves.
    EXPECT_EQ(tooltip->ToolTip().FindImage(1), nullptr);

    notify.message = kTrayHoverBegan;
    // With no tooltip in userData the hover is ignored.
    notify.userData = nullptr;
    CTrayTooltip::TrayProc(&notify, 0);
    EXPECT_FALSE(tooltip->ToolTip().IsVisible());
}

} // namespace
