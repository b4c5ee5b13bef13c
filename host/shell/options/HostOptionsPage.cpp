/*
 * Handles the host's option pages through one page procedure. The page window pointer lives in the
 * entry's userData. The window is created on the first show, loaded and headed, then shown,
 * hidden, moved, saved or destroyed as events arrive. PageProc writes the pointer back after every
 * event, so creation and destruction both reach userData.
 */
#include "HostOptionsPage.h"

#include "GraphManager.h"

#include <algorithm>

namespace {

void CopyText(const QString& text, char16_t* buffer, qsizetype capacity)
{
    // The text is cut to capacity - 1 and always terminated; for example, ten characters into
    // eight slots copies seven and then a 0.
    const qsizetype length = std::min(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, buffer);
    buffer[length] = 0;
}

void CopyHeading(const CHostOptionsPage& page, zaqOptionsPageEvent& event)
{
    CopyText(page.m_strTitle, event.title, ZAQ_OPTIONS_TITLE_LENGTH);
    CopyText(page.m_strDescription, event.description, ZAQ_OPTIONS_DESCRIPTION_LENGTH);
}

void Show(zaqOptionsPageEvent& event, CHostOptionsPage*& page)
{
    // Only the first show creates the page, loads its options and fills in the heading.
    if (page == nullptr) {
        const QString id = QString::fromUtf16(event.page->id);
        page = CreateHostOptionsPage(id, static_cast<CWnd*>(event.wndOptions));
        if (page == nullptr)
            return;
        page->OptionsLoad();
        CopyHeading(*page, event);
    }
    page->OptionsShow();
    page->SetWindowPos(nullptr, event.x, event.y, event.cx, event.cy, SWP_NOZORDER);
    page->ShowWindow(SW_SHOW);
    // The icon pointer goes back to the caller through the event.
    if (g_pGraphManager != nullptr && !page->m_strIconId.isEmpty())
        event.icon = const_cast<QIcon*>(g_pGraphManager->GetIcon(page->m_strIconId));
}

void Destroy(CHostOptionsPage*& page)
{
    page->DestroyWindow();
    delete page;
    // Nulling the reference makes PageProc store 0 in userData.
    page = nullptr;
}

} // namespace

CHostOptionsPage::CHostOptionsPage(UINT templateId, CWnd* parent, const QString& iconId)
    : COptionsDialog(templateId, parent), m_strIconId(iconId)
{
}

CHostOptionsPage::~CHostOptionsPage() = default;

BOOL CHostOptionsPage::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    if (g_pGraphManager != nullptr)
        m_pIcon = g_pGraphManager->GetImage(m_strIconId);
    return TRUE;
}

int32_t CHostOptionsPage::PageProc(zaqOptionsPageEvent* event)
{
    if (event == nullptr || event->page == nullptr)
        return 0;
    auto* page = reinterpret_cast<CHostOptionsPage*>(event->page->userData);
    // The heading is refreshed on every event once a page exists.
    if (page != nullptr)
        CopyHeading(*page, *event);
    switch (event->action) {
    case zaqOptionsShow:
        Show(*event, page);
        break;
    case zaqOptionsHide:
        if (page != nullptr) {
            page->OptionsHide();
            page->ShowWindow(SW_HIDE);
        }
        break;
    // Both save actions save; only the second one also destroys the page.
    case zaqOptionsSaveAndDestroy:
    case zaqOptionsSave:
        if (page == nullptr)
            break;
        page->OptionsSave();
        if (event->action == zaqOptionsSaveAndDestroy)
            Destroy(page);
        break;
    case zaqOptionsDestroy:
        if (page != nullptr)
            Destroy(page);
        break;
    case zaqOptionsMove:
        if (page != nullptr) {
            page->MoveWindow(event->x, event->y, event->cx, event->cy);
            page->Invalidate();
        }
        break;
    default:
        break;
    }
    event->page->userData = reinterpret_cast<uintptr_t>(page);
    return 0;
}
