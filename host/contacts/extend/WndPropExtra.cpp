/*
 * Adds a page to a contact's properties window for seven extended fields, with its controls tied
 * to the extended-field store. registerExtraPropertiesPage hooks the add-pages event. For an
 * editing window of an ordinary contact, AddExtraPage registers ExtraPropertiesPageProc, which the
 * window then calls for each page action. Between calls the page object lives in the page record's
 * data slot: created and loaded on its first show, saved on OK or Apply, and deleted on destroy.
 * The layout is generated in code from a template registered once under the page's dialog id.
 */
#include "WndPropExtra.h"

#include "ExtendManager.h"

#include "EventManager.h"
#include "FunctionManager.h"

#include "Resources.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

constexpr QSize kPageSize(400, 420);
// The add-pages hook handle; 0 means not hooked, which keeps registration single.
zaqHookHandle g_hook = 0;

struct Field
{
    const char* name;
    UINT id;
};

// Pairs each store field name with its control. Load and Save both walk this table, so one row
// here reads and writes one more field once its control exists in Controls().
constexpr Field kFields[] = {{"cell", CWndPropExtra::IDC_CELL},   {"mail", CWndPropExtra::IDC_MAIL},
                             {"phone", CWndPropExtra::IDC_PHONE}, {"address", CWndPropExtra::IDC_ADDRESS},
                             {"name", CWndPropExtra::IDC_NAME},   {"surname", CWndPropExtra::IDC_SURNAME},
                             {"birth", CWndPropExtra::IDC_BIRTH}};

// A field's label and its edit, `top` pixels from the page's top.
void AddLabeledEdit(std::vector<TemplateControl>& controls, const QString& label, UINT id, int top)
{
    // The label sits 3 pixels below the edit's top, so its 16-pixel text lines up inside the
    // 22-pixel edit. Labels take control id 0 since nothing looks them up.
    controls.push_back({0, ControlClass::Label, label, QRect(20, top + 3, 110, 16)});
    controls.push_back({id, ControlClass::LineEdit, {}, QRect(135, top, 240, 22)});
}

std::vector<TemplateControl> Controls()
{
    std::vector<TemplateControl> controls;
    controls.push_back({0, ControlClass::GroupBox, QStringLiteral("Kontakt"), QRect(5, 5, 390, 110)});
    AddLabeledEdit(controls, QStringLiteral("Tel. Kom.:"), CWndPropExtra::IDC_CELL, 25);
    AddLabeledEdit(controls, QStringLiteral("E-mail:"), CWndPropExtra::IDC_MAIL, 53);
    AddLabeledEdit(controls, QStringLiteral("Tel. domowy:"), CWndPropExtra::IDC_PHONE, 81);
    controls.push_back({0, ControlClass::GroupBox, QStringLiteral("Adres"), QRect(5, 122, 390, 150)});
    // The address is a multi-line plain-text edit; FieldText and SetFieldText handle it apart from
    // the line edits.
    controls.push_back({CWndPropExtra::IDC_ADDRESS, ControlClass::TextEdit, {}, QRect(20, 142, 355, 118)});
    controls.push_back({0, ControlClass::GroupBox, QStringLiteral("Inne"), QRect(5, 279, 390, 110)});
    AddLabeledEdit(controls, QStringLiteral("Imię:"), CWndPropExtra::IDC_NAME, 299);
    AddLabeledEdit(controls, QStringLiteral("Nazwisko:"), CWndPropExtra::IDC_SURNAME, 327);
    AddLabeledEdit(controls, QStringLiteral("Data urodz.:"), CWndPropExtra::IDC_BIRTH, 355);
    return controls;
}

DialogTemplate Template()
{
    // WS_CHILD because the page is created inside the properties window's parent and positioned
    // there by the page procedure.
    return {.size = kPageSize,
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = Controls()};
}

void CopyText(const QString& text, char16_t* buffer, qsizetype capacity)
{
    // `capacity` counts the terminator and must be at least 1. With capacity 8, "Dodatkowe
    // Informacje" becomes its first 7 characters followed by 0.
    const qsizetype length = std::min(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, buffer);
    buffer[length] = 0;
}

int32_t AddExtraPage(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* event = reinterpret_cast<const zaqPropertiesEvent*>(wParam);
    // Only the edit mode gets the page; any other mode, a null event or no function manager leaves
    // the window as it is. The hook always answers 0.
    if (event == nullptr || event->mode != zaqPropertiesEdit || g_pFunctionManager == nullptr)
        return 0;
    const QString netClass = event->contact != nullptr ? FromUtf16(event->contact->netClass) : QString();
    // A missing contact gives an empty net class, which is not excluded, so such a window still
    // gets the page.
    if (netClass == u"META" || netClass == u"SMS" || netClass == u"LANC")
        return 0;
    // The page strings are literals with static storage, so they outlive the call that hands the
    // record over.
    zaqPropertyPage page{};
    page.size = sizeof(zaqPropertyPage);
    page.pageId = u"ZAQ/Prop/Extra";
    page.caption = u"Dodatkowe dane";
    page.kind = 5;
    page.order = 1000;
    page.proc = ExtraPropertiesPageProc;
    // lParam from the event is passed through unchanged to the page-adding service.
    g_pFunctionManager->CallService(ZAQ_SERVICE_PROPERTIES_PAGE_ADD, reinterpret_cast<zaqWParam>(&page), lParam);
    return 0;
}

const zaqContactId* ContactOf(const zaqPropertyPageCall& call)
{
    return call.event != nullptr ? call.event->contact : nullptr;
}

} // namespace

CWndPropExtra::CWndPropExtra(CWnd* parent) : COptionsDialog(IDD, parent)
{
    // Registers the generated layout for IDD before Create needs it; later pages reuse the
    // registration.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Dodatkowe Informacje");
    m_strDescription = QStringLiteral("Telefony, adresy, notatki, inne...");
}

CWndPropExtra::~CWndPropExtra() = default;

QString CWndPropExtra::FieldText(UINT id) const
{
    // An id with no control, or a control of any other type, reads as empty text, which Save would
    // store as a removal.
    QWidget* control = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        return text->toPlainText();
    return QString();
}

void CWndPropExtra::SetFieldText(UINT id, const QString& value)
{
    QWidget* control = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        text->setPlainText(value);
}

void CWndPropExtra::Load(const zaqContactId* contact)
{
    if (contact == nullptr || g_pExtendManager == nullptr)
        return;
    // Each control gets the stored value, or empty text when the field or the account's UUID is
    // missing.
    for (const Field& field : kFields)
        SetFieldText(field.id, g_pExtendManager->GetField(FromUtf16(contact->contactId), FromUtf16(contact->netClass),
                                                          contact->netId, QString::fromLatin1(field.name), QString()));
}

void CWndPropExtra::Save(const zaqContactId* contact)
{
    if (contact == nullptr || g_pExtendManager == nullptr)
        return;
    // Every field is written each time, unchanged ones included, and only into the manager's tree;
    // the file is written on the manager's own Save.
    for (const Field& field : kFields)
        g_pExtendManager->SetField(FromUtf16(contact->contactId), FromUtf16(contact->netClass), contact->netId,
                                   QString::fromLatin1(field.name), FieldText(field.id));
}

int32_t ExtraPropertiesPageProc(zaqPropertyPageCall* call, intptr_t)
{
    if (call == nullptr || call->page == nullptr)
        return 0;
    // `data` holds the page pointer between calls: 0 before the first show and after destroy.
    auto* page = reinterpret_cast<CWndPropExtra*>(call->page->data);
    switch (call->action) {
    case zaqPropertyShow:
        // Only the first show creates and loads the page; later shows keep what the user typed and
        // only reposition it.
        if (page == nullptr) {
            page = new CWndPropExtra(static_cast<CWnd*>(call->parent));
            page->Create(CWndPropExtra::IDD, static_cast<CWnd*>(call->parent));
            page->Load(ContactOf(*call));
        }
        CopyText(page->m_strTitle, call->title, ZAQ_PROPERTY_TITLE_LENGTH);
        CopyText(page->m_strDescription, call->description, ZAQ_PROPERTY_DESCRIPTION_LENGTH);
        page->SetWindowPos(nullptr, call->x, call->y, call->cx, call->cy, SWP_NOZORDER);
        page->ShowWindow(SW_SHOW);
        break;
    case zaqPropertyHide:
        if (page != nullptr)
            page->ShowWindow(SW_HIDE);
        break;
    case zaqPropertyDestroy:
        if (page != nullptr) {
            page->DestroyWindow();
            // The page is deleted here and `data` is reset to 0 below, so a later call finds no
            // page.
            delete page;
            page = nullptr;
        }
        break;
    case zaqPropertyOk:
    case zaqPropertyApply:
        // OK and Apply both save. A page never shown has no object, so nothing is saved and stored
        // fields stay as they were.
        if (page != nullptr)
            page->Save(ContactOf(*call));
        break;
    case zaqPropertyMove:
        if (page != nullptr)
            page->SetWindowPos(nullptr, call->x, call->y, call->cx, call->cy, SWP_NOZORDER);
        break;
    default:
        break;
    }
    // Title and description are refilled after every action while a page exists, not only on show.
    if (page != nullptr) {
        CopyText(page->m_strTitle, call->title, ZAQ_PROPERTY_TITLE_LENGTH);
        CopyText(page->m_strDescription, call->description, ZAQ_PROPERTY_DESCRIPTION_LENGTH);
    }
    call->page->data = reinterpret_cast<uintptr_t>(page);
    return 0;
}

void registerExtraPropertiesPage()
{
    // Guarded by g_hook so a second call does not hook the event twice.
    if (g_pEventManager != nullptr && g_hook == 0)
        g_hook = g_pEventManager->HookEvent(ZAQ_EVENT_PROPERTIES_ADD_PAGES, AddExtraPage);
}

void unregisterExtraPropertiesPage()
{
    if (g_pEventManager != nullptr && g_hook != 0)
        g_pEventManager->UnhookEvent(g_hook);
    // Reset even without an event manager, so a later register can hook again.
    g_hook = 0;
}
