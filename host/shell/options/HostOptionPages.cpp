/*
 * Lists the host's option groups and pages in a fixed table. AddHostOptionPages hands each entry
 * to the options window with HostOptionsPageProc, skipping the SMS group while it is disabled, and
 * then registers the page-adding service. CreateHostOptionsPage maps an entry's id to its page
 * class and creates the page window.
 */
#include "HostOptionPages.h"

#include "HostOptionsPage.h"
#include "SettingsStore.h"
#include "SmsProfileRegistry.h"
#include "WndOptAvatar.h"
#include "WndOptCTL.h"
#include "WndOptGeneral.h"
#include "WndOptInterface.h"
#include "WndOptNetwork.h"
#include "WndOptPlugins.h"
#include "WndOptSms.h"
#include "WndOptions.h"

namespace {

// A null parent marks a top-level group, and a null iconId means no icon.
struct HostPage
{
    const char16_t* id;
    const char* caption;
    uint32_t flags;
    const char16_t* parent;
    const char16_t* iconId;
};

// Groups come before the pages whose parent names them.
const HostPage kPages[] = {
    {u"ZAQ/Group/Main", "Główne", ZAQ_OPTIONS_GROUP, nullptr, nullptr},
    {u"ZAQ/Group/Interface", "Interface", ZAQ_OPTIONS_GROUP, nullptr, nullptr},
    {u"ZAQ/Group/Network", "Sieci", ZAQ_OPTIONS_GROUP, nullptr, u"Image/Network"},
    {u"ZAQ/Group/SMS", "Wiadomości SMS", ZAQ_OPTIONS_GROUP, nullptr, u"IC/Mobile"},
    {u"ZAQ/Group/Plugz", "Wtyczki", ZAQ_OPTIONS_GROUP, nullptr, u"Image/Plugin"},
    {u"ZAQ/OPage/CTL", "Lista kontaktów & UI", 0, u"ZAQ/Group/Interface", nullptr},
    {u"ZAQ/OPage/Avatar", "Awatary", 0, u"ZAQ/Group/Main", nullptr},
};

const QString kSmsGroup = QStringLiteral("ZAQ/Group/SMS");

} // namespace

CHostOptionsPage* CreateHostOptionsPage(const QString& id, CWnd* parent)
{
    CHostOptionsPage* page = nullptr;
    if (id == QLatin1String("ZAQ/Group/Main"))
        page = new CWndOptGeneral(parent);
    else if (id == QLatin1String("ZAQ/Group/Interface"))
        page = new CWndOptInterface(parent);
    else if (id == QLatin1String("ZAQ/Group/Network"))
        page = new CWndOptNetwork(parent);
    else if (id == kSmsGroup && g_pSmsProfiles != nullptr)
        page = new CWndOptSms(parent, *g_pSmsProfiles);
    else if (id == QLatin1String("ZAQ/Group/Plugz"))
        page = new CWndOptPlugins(parent);
    else if (id == QLatin1String("ZAQ/OPage/CTL"))
        page = new CWndOptCTL(parent);
    else if (id == QLatin1String("ZAQ/OPage/Avatar"))
        page = new CWndOptAvatar(parent);
    // A page whose window fails to create is deleted, and null is returned.
    if (page != nullptr && !page->Create(page->TemplateId(), parent)) {
        delete page;
        return nullptr;
    }
    return page;
}

void AddHostOptionPages(CWndOptions& options)
{
    // A missing store or setting leaves 0, so the SMS group is then listed.
    int32_t smsDisabled = 0;
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetInt(QStringLiteral("SMS/Disable"), 0, smsDisabled);
    for (const HostPage& entry : kPages) {
        if (smsDisabled != 0 && QString::fromUtf16(entry.id) == kSmsGroup)
            continue;
        // record.caption points into this local, which lives until the end of the iteration.
        const std::u16string caption = QString::fromUtf8(entry.caption).toStdU16String();
        zaqOptionsPage record{};
        record.size = sizeof(zaqOptionsPage);
        record.id = entry.id;
        record.parent = entry.parent;
        record.caption = caption.c_str();
        record.flags = entry.flags;
        record.iconId = entry.iconId;
        record.proc = HostOptionsPageProc;
        options.AddPage(record, nullptr);
    }
    // The service is registered only after every host page has been added.
    RegisterAddOptionsPageService(options);
}
