/*
 * Runs a contact's properties window: a built-in dialog template supplies four push buttons,
 * OnInitDialog fires the add-pages event with this window as lParam, and the pages held in m_pages
 * then fill the navigation list. Every page is driven only by calling its procedure through
 * CallPage, which builds a fresh page record, event and call block each time. Navigation selection
 * turns into Hide and Show calls, resizing into Move, and the buttons into Ok, Apply, Add or
 * Cancel sent to all pages. Prepare must run before the window is created, and m_bInitialized
 * keeps sizing away from pages until initialization has finished.
 */
#include "WndProperties.h"

#include "ContactCtrl.h"
#include "ContactListServices.h"
#include "ExtendManager.h"
#include "TreeNode.h"

#include "EventManager.h"
#include "LogSink.h"

#include "Button.h"
#include "Resources.h"
#include "XImage.h"

#include "mortar/TextConvert.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Tag for the lines this window writes to the log.
const QString kTag = QStringLiteral("PROP");
constexpr QSize kTemplateSize(650, 500);
constexpr uint32_t kWhite = 0x00FFFFFF;
// Buttons sit 40 pixels above the client bottom; at a client height of 500 their top is 460.
constexpr int kButtonsAboveBottom = 40;
constexpr int kButtonHeight = 26;
constexpr int kButtonWidth = 80;
constexpr int kOkLeft = 210;
constexpr int kApplyLeft = 300;
constexpr int kAddLeft = 390;
// Cancel is placed from the right edge: at width 650 its left is 560 and its right 640.
constexpr int kCancelFromRight = 90;
// Contact ids shorter than this give the pages a null contact in CallPage's event.
constexpr qsizetype kShortestContactId = 3;
// Field values shorter than this remove the phone icon: "12" removes it, "123" adds it.
constexpr qsizetype kShortestPhone = 3;

// Ties a button's control id to the request flag that shows it and to its label.
struct ButtonPlace
{
    UINT id;
    uint32_t flag;
    const char* text;
};

// This order is used both for the template's controls and for ShowButtons.
constexpr ButtonPlace kButtons[] = {{IDOK, zaqPropertiesOkButton, "&OK"},
                                    {CWndProperties::IDC_APPLY, zaqPropertiesApplyButton, "&Zastosuj"},
                                    {CWndProperties::IDC_ADD, zaqPropertiesAddButton, "&Dodaj"},
                                    {IDCANCEL, zaqPropertiesCancelButton, "&Anuluj"}};

// The buttons, placed by the window as it is sized.
DialogTemplate Template()
{
    // Every control starts at 0,0 with the button size; PlaceButtons gives each its real position
    // once the client size is known.
    DialogTemplate dialog{.size = kTemplateSize,
                          .caption = QStringLiteral("Właściwości"),
                          .fontFace = QStringLiteral("Verdana"),
                          .fontPoints = 8};
    for (const ButtonPlace& button : kButtons)
        dialog.controls.push_back({button.id, ControlClass::Button, QString::fromUtf8(button.text),
                                   QRect(0, 0, kButtonWidth, kButtonHeight), WS_TABSTOP | BS_PUSHBUTTON});
    return dialog;
}

// Without an extend manager the value is empty, so the icon is removed; an added icon uses index 0
// and no text.
void ShowPhoneIcon(CTreeNode& item, const CContactRef& contact, const QString& field, const QString& iconSet)
{
    const QString value = g_pExtendManager != nullptr ? g_pExtendManager->GetField(contact.contactId, contact.netClass,
                                                                                   contact.netId, field, QString())
                                                      : QString();
    if (value.size() < kShortestPhone)
        item.RemoveIcon(iconSet);
    else
        item.AddIcon(iconSet, 0, QString());
}

// The pages may have changed extended fields; what the user confirmed outlives a crash.
void SaveExtendedFields()
{
    if (g_pExtendManager != nullptr)
        g_pExtendManager->Save();
}

} // namespace

CWndProperties::CWndProperties() : CUIWin7Window(IDD, nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    // Only notice code 1 is handled; the old page hears Hide before the new one hears Show.
    OnMessage(WM_VLC_SELECTION, [this](WPARAM, LPARAM lParam) {
        const auto* notice = reinterpret_cast<const VLCSelectionNotice*>(lParam);
        if (notice == nullptr || notice->code != 1)
            return LRESULT(0);
        if (notice->previous != nullptr)
            CallPage(notice->previous->key, zaqPropertyHide);
        if (notice->node != nullptr)
            CallPage(notice->node->key, zaqPropertyShow);
        return LRESULT(0);
    });
}

// A window still open is destroyed here, so OnDestroy sends Destroy to the pages before the object
// goes away.
CWndProperties::~CWndProperties()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

// With a null contact the reference stays empty; clearing the pages drops whatever an earlier
// opening added.
void CWndProperties::Prepare(int32_t mode, uint32_t flags, const zaqContactId* contact)
{
    m_nMode = mode;
    m_nFlags = flags;
    m_contact = CContactRef();
    if (contact != nullptr)
        m_contact.Assign(*contact);
    m_pages.clear();
}

void CWndProperties::AddPage(CPropertiesPageEntry entry)
{
    m_pages.push_back(std::move(entry));
}

// The record's strings point into the local u16strings, so they are valid only for the duration of
// this call.
int CWndProperties::CallPage(const QString& pageId, int action)
{
    const auto found = std::find_if(m_pages.begin(), m_pages.end(),
                                    [&](const CPropertiesPageEntry& entry) { return entry.pageId == pageId; });
    if (found == m_pages.end() || found->proc == nullptr)
        return 0;
    const std::u16string id = found->pageId.toStdU16String();
    const std::u16string parent = found->parent.toStdU16String();
    const std::u16string caption = found->caption.toStdU16String();
    const std::u16string netClass = found->netClass.toStdU16String();
    zaqPropertyPage page{};
    page.size = sizeof(zaqPropertyPage);
    page.pageId = id.c_str();
    page.parent = parent.c_str();
    page.caption = caption.c_str();
    page.kind = found->kind;
    page.order = found->order;
    page.proc = found->proc;
    page.data = found->data;
    page.netClass = netClass.c_str();
    page.netId = found->netId;

    // The event carries the contact only when its id has at least three characters; otherwise the
    // pages see null.
    zaqContactId contact{};
    m_contact.AsContactId(contact);
    zaqPropertiesEvent event{};
    event.size = sizeof(zaqPropertiesEvent);
    event.window = static_cast<QWidget*>(this);
    event.mode = m_nMode;
    event.contact = m_contact.contactId.size() >= kShortestContactId ? &contact : nullptr;

    // The block is zeroed so that title and description start empty before the procedure fills
    // them.
    auto call = std::make_unique<zaqPropertyPageCall>();
    std::memset(call.get(), 0, sizeof(zaqPropertyPageCall));
    call->size = sizeof(zaqPropertyPageCall);
    call->page = &page;
    call->event = &event;
    call->action = static_cast<uint32_t>(action);
    call->window = static_cast<QWidget*>(this);
    // The page area the procedure is given for its own window.
    call->x = m_rcPage.left;
    call->y = m_rcPage.top;
    call->cx = m_rcPage.width;
    call->cy = m_rcPage.height;
    call->color = kWhite;
    call->parent = static_cast<CWnd*>(this);

    // The procedure is copied out because it may change m_pages and leave `found` dangling.
    const zaqPropertyPageProc proc = found->proc;
    int result = 0;
    // An exception from the procedure is logged with the procedure's address and counts as a
    // result of 0.
    try {
        result = proc(call.get(), 0);
    } catch (...) {
        CLogSink::WriteLog(kTag,
                           QString::asprintf("Exeption was thrown while function @ \"0x%08llX\" was processed, "
                                             "please restart.",
                                             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(proc))),
                           0);
        result = 0;
    }
    // Only a Show call reports the heading; each text is cut to its limit and the window repainted
    // to show it.
    if (action == zaqPropertyShow) {
        m_strTitle = BoundedText(call->title, ZAQ_PROPERTY_TITLE_LENGTH);
        m_strDescription = BoundedText(call->description, ZAQ_PROPERTY_DESCRIPTION_LENGTH);
        Invalidate();
    }
    // The procedure may have changed the pages meanwhile.
    const auto after = std::find_if(m_pages.begin(), m_pages.end(),
                                    [&](const CPropertiesPageEntry& entry) { return entry.pageId == pageId; });
    // Writing page.data back lets a procedure keep per-page state between calls; nothing is
    // written when the page is gone.
    if (after != m_pages.end())
        after->data = page.data;
    return result;
}

// The search restarts from the beginning after every removal, since both erase and a Destroy call
// can change the vector.
void CWndProperties::RemoveModulePages(const void* module)
{
    const auto ofModule = [module](const CPropertiesPageEntry& entry) { return entry.LiesIn(module); };
    bool removed = false;
    for (auto found = std::find_if(m_pages.begin(), m_pages.end(), ofModule); found != m_pages.end();
         found = std::find_if(m_pages.begin(), m_pages.end(), ofModule)) {
        // While the window exists the page first gets Destroy, then is searched for again because
        // that call may have removed it.
        if (GetSafeHwnd() != nullptr) {
            CallPage(found->pageId, zaqPropertyDestroy);
            found = std::find_if(m_pages.begin(), m_pages.end(), ofModule);
            if (found == m_pages.end())
                break;
        }
        m_pages.erase(found);
        removed = true;
    }
    // The navigation is rebuilt only when a page was actually dropped.
    if (removed)
        FillNavigation();
}

// m_bInitialized stays false until the pages and buttons exist, so OnSize sends nothing to pages
// while they are being added.
BOOL CWndProperties::OnInitDialog()
{
    m_bInitialized = false;
    CUIWin7Window::OnInitDialog();
    m_wndNavigation.DeleteAll();
    zaqContactId contact{};
    m_contact.AsContactId(contact);
    zaqPropertiesEvent event{};
    event.size = sizeof(zaqPropertiesEvent);
    event.window = static_cast<QWidget*>(this);
    event.mode = m_nMode;
    // Unlike CallPage, this event always points at a contact, even an empty one.
    event.contact = &contact;
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_PROPERTIES_ADD_PAGES, reinterpret_cast<zaqWParam>(&event),
                                   reinterpret_cast<zaqLParam>(this));
    FillNavigation();
    ShowButtons();
    m_bInitialized = true;
    CRect client;
    GetClientRect(&client);
    // Buttons are placed once for the current client size; after this OnSize keeps them in place.
    PlaceButtons(client.Width(), client.Height());
    return TRUE;
}

// Does nothing until the navigation control exists; the nodes are then rebuilt in m_pages order
// with each page's order value.
void CWndProperties::FillNavigation()
{
    if (m_wndNavigation.GetSafeHwnd() == nullptr)
        return;
    m_wndNavigation.DeleteAll();
    for (const CPropertiesPageEntry& entry : m_pages) {
        CVLCTreeNode* node =
            m_wndNavigation.InsertItem(entry.pageId, entry.parent, entry.caption, 0, entry.order, this);
        // An invalid or missing image is skipped; a valid one is copied into a new image for the
        // node, leaving the entry's shared one untouched.
        if (node != nullptr && entry.image != nullptr && entry.image->IsValid())
            node->icon = new CxImage(*entry.image);
    }
    m_wndNavigation.Invalidate();
}

// A button is visible only when its flag bit is set; flags holding just the OK and Cancel bits
// hide Zastosuj and Dodaj.
void CWndProperties::ShowButtons()
{
    for (const ButtonPlace& button : kButtons)
        if (QWidget* control = OwnControl(button.id))
            control->setVisible((m_nFlags & button.flag) != 0);
}

void CWndProperties::OnSize(UINT type, int cx, int cy)
{
    CUIWin7Window::OnSize(type, cx, cy);
    if (!m_bInitialized)
        return;
    // Only the selected page gets Move, so it can fit its window to the new page area.
    if (const CVLCTreeNode* selected = m_wndNavigation.GetSafeHwnd() != nullptr
                                           ? m_wndNavigation.GetFirstSelected(m_wndNavigation.rootNode)
                                           : nullptr)
        CallPage(selected->key, zaqPropertyMove);
    PlaceButtons(cx, cy);
}

void CWndProperties::PlaceButtons(int cx, int cy)
{
    // OK, Apply and Add keep fixed lefts 90 pixels apart; Cancel follows the right edge.
    const int top = cy - kButtonsAboveBottom;
    const struct
    {
        UINT id;
        int left;
    } places[] = {{IDOK, kOkLeft}, {IDC_APPLY, kApplyLeft}, {IDC_ADD, kAddLeft}, {IDCANCEL, cx - kCancelFromRight}};
    for (const auto& place : places)
        if (QWidget* control = OwnControl(place.id))
            control->setGeometry(place.left, top, kButtonWidth, kButtonHeight);
}

bool CWndProperties::CallAll(int action)
{
    bool allZero = true;
    // The size is read again on every turn, and every page is called even after one answers
    // non-zero; with no pages the result is true.
    for (size_t index = 0; index < m_pages.size(); ++index)
        if (CallPage(m_pages[index].pageId, action) != 0)
            allZero = false;
    return allZero;
}

void CWndProperties::OnOK()
{
    // Extended fields are saved and icons refreshed even when a page keeps the window open by
    // answering non-zero.
    const bool close = CallAll(zaqPropertyOk);
    SaveExtendedFields();
    RefreshPhoneIcons();
    if (close)
        Close();
}

void CWndProperties::OnApply()
{
    CallAll(zaqPropertyApply);
    SaveExtendedFields();
    RefreshPhoneIcons();
}

void CWndProperties::OnAdd()
{
    // Add closes only when every page answered 0, and saves nothing.
    if (CallAll(zaqPropertyAdd))
        Close();
}

void CWndProperties::OnCancel()
{
    // Cancel closes whatever the pages answer.
    CallAll(zaqPropertyCancel);
    Close();
}

void CWndProperties::Close()
{
    // Destroying the window sends Destroy to the pages through OnDestroy.
    DestroyWindow();
}

BOOL CWndProperties::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Apply and Add are handled here; OK and Cancel go through the base class.
    switch (LOWORD(wParam)) {
    case IDC_APPLY:
        OnApply();
        return TRUE;
    case IDC_ADD:
        OnAdd();
        return TRUE;
    default:
        return CUIWin7Window::OnCommand(wParam, lParam);
    }
}

void CWndProperties::OnDestroy()
{
    // Clearing the flag first stops late size messages from reaching pages being destroyed.
    m_bInitialized = false;
    CallAll(zaqPropertyDestroy);
    CUIWin7Window::OnDestroy();
    // The pages are destroyed before the base class tears down the window; the four button
    // controls are discarded afterwards.
    DiscardOwnControls({IDOK, IDC_APPLY, IDC_ADD, IDCANCEL});
}

void CWndProperties::RefreshPhoneIcons()
{
    // Both the id and the network class are needed to build the key the list is searched by.
    if (m_contact.contactId.isEmpty() || m_contact.netClass.isEmpty())
        return;
    CContactCtrl* list = ServicedContactList();
    CTreeNode* item = list != nullptr ? list->FindItemByKey(m_contact.Key()) : nullptr;
    if (item == nullptr || item->contact.contactId.isEmpty())
        return;
    // The cell field drives the mobile icon, the phone field the phone icon.
    ShowPhoneIcon(*item, m_contact, QStringLiteral("cell"), QStringLiteral("IC/Mobile"));
    ShowPhoneIcon(*item, m_contact, QStringLiteral("phone"), QStringLiteral("IC/Phone"));
    list->Invalidate();
}
