/*
 * Builds and runs the property page for one meta-contact. The constructor registers a dialog
 * template. OnInitDialog sets up the member columns and the group list, and Fill loads one
 * meta-contact from the store into the controls. Right-click menu actions and the clean-up button
 * are turned into WM_COMMAND messages, and OnCommand sends them to the handlers. Save pushes the
 * name, group and every row into the store and writes it to the file. The test hooks set by
 * SetDialogs take the place of the chooser, the question and the notice when they are set.
 */
#include "WndMetaProperties.h"

#include "ContactCtrl.h"
#include "ContactListServices.h"
#include "MetaManager.h"
#include "TreeNode.h"
#include "WndContactSelect.h"

#include "ProtocolManager.h"

#include "ComboBox.h"
#include "ListCtrl.h"
#include "Resources.h"
#include "YesNoBox.h"

#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr QSize kPageSize(400, 450);
// The context menu enables "remove" only for identifiers of at least this length; OnRemoveMember
// itself checks against kShortestIdentifier.
constexpr qsizetype kShortestRemovableIdentifier = 4;
constexpr qsizetype kShortestIdentifier = 3;

// These are empty until SetDialogs fills them. Each call site tests the hook and falls back to the
// local function of the same role when it is empty.
CWndMetaProperties::ChooseContactProc g_choose;
CWndMetaProperties::AskProc g_ask;
CWndMetaProperties::TellProc g_tell;

// This is a modal chooser over the contact list that the host services. It returns null when the
// user cancels or when the list yields no result.
CTreeNode* ChooseContact(CWnd* parent)
{
    CWndContactSelect chooser(ServicedContactList(), parent);
    return chooser.DoModal() == IDOK ? chooser.GetResult() : nullptr;
}

bool Ask(CWnd* parent, const QString& title, const QString& text)
{
    return AskYesNo(parent, title, text);
}

void Tell(CWnd* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

// The clean-up button's click is sent as WM_COMMAND IDC_CLEAN_UP, so it reaches OnCleanUp through
// OnCommand, the same way the menu actions do.
void ConnectCleanUp(CWnd& page)
{
    auto* cleanUp = qobject_cast<QPushButton*>(page.GetDlgItem(CWndMetaProperties::IDC_CLEAN_UP));
    QObject::connect(cleanUp, &QPushButton::clicked, &page,
                     [&page] { page.SendMessage(WM_COMMAND, CWndMetaProperties::IDC_CLEAN_UP, 0); });
}

// Coordinates are inside the 400x450 page. The identifier field is read-only because its value
// comes from the store or from SaveMetaContact. The group combo is an editable drop-down, so a
// group name that is not in the list can be typed.
DialogTemplate Template()
{
    using enum ControlClass;
    return {.size = kPageSize,
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = ConnectCleanUp,
            .controls = {
                {0, Label, QStringLiteral("Nazwa:"), QRect(10, 10, 380, 16)},
                {CWndMetaProperties::IDC_NAME, LineEdit, {}, QRect(10, 28, 380, 22)},
                {0, Label, QStringLiteral("UUID:"), QRect(10, 56, 380, 16)},
                {CWndMetaProperties::IDC_UUID, LineEdit, {}, QRect(10, 74, 380, 22), ES_READONLY},
                {0, Label, QStringLiteral("Grupa:"), QRect(10, 102, 380, 16)},
                {CWndMetaProperties::IDC_GROUP, ComboBox, {}, QRect(10, 120, 380, 24), WS_TABSTOP | CBS_DROPDOWN},
                {0, GroupBox, QStringLiteral("Przypisane kontakty"), QRect(5, 152, 390, 210)},
                {CWndMetaProperties::IDC_MEMBERS,
                 ListCtrl,
                 {},
                 QRect(12, 172, 376, 182),
                 WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
                {0, GroupBox, QStringLiteral("Porządki"), QRect(5, 368, 390, 62)},
                {CWndMetaProperties::IDC_CLEAN_UP, PushButton,
                 QStringLiteral("Usuń z metakontaktów nieprawidłowe kontakty..."), QRect(12, 390, 376, 28)},
            }};
}

// A row names a member by contact id, net class and net id; the net id column holds a decimal number.
zaqContactId IdentityOf(const std::u16string& contactId, const std::u16string& netClass, const QString& netId)
{
    // The returned identity holds pointers into the buffers of contactId and netClass, so both
    // strings must outlive it. The net id text goes through toInt: "2" becomes 2, and an empty or
    // non-numeric cell becomes 0.
    zaqContactId identity{};
    identity.size = sizeof(zaqContactId);
    identity.contactId = contactId.c_str();
    identity.netClass = netClass.c_str();
    identity.netId = netId.toInt();
    return identity;
}

} // namespace

// Passing empty functions brings the default windows back.
void CWndMetaProperties::SetDialogs(ChooseContactProc choose, AskProc ask, TellProc tell)
{
    g_choose = std::move(choose);
    g_ask = std::move(ask);
    g_tell = std::move(tell);
}

CWndMetaProperties::CWndMetaProperties(CWnd* parent) : COptionsDialog(IDD, parent)
{
    // The template is registered once per module and dialog id; later pages reuse it.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndMetaProperties::~CWndMetaProperties() = default;

QLineEdit* CWndMetaProperties::NameEdit() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME));
}

QLineEdit* CWndMetaProperties::IdentifierEdit() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(IDC_UUID));
}

CComboBox* CWndMetaProperties::GroupCombo() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_GROUP));
}

CListCtrl* CWndMetaProperties::Members() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_MEMBERS));
}

BOOL CWndMetaProperties::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    // These lookups are null-checked here. The other methods call the controls without a check, so
    // they rely on the page having been created.
    if (CListCtrl* members = Members()) {
        members->InsertColumn(kIdColumn, QStringLiteral("ID"), LVCFMT_LEFT, 170);
        members->InsertColumn(kNetClassColumn, QStringLiteral("NetID"), LVCFMT_LEFT, 100);
        members->InsertColumn(kNetIdColumn, QStringLiteral("NetSID"), LVCFMT_LEFT, 80);
    }
    // The combo is filled from the contact list's groups, sorted by text, and left with no
    // selection. A new meta-contact therefore starts with no group until Fill or the user sets
    // one.
    if (CContactCtrl* list = ServicedContactList(); list != nullptr && GroupCombo() != nullptr) {
        list->FillGroupCombo(GroupCombo());
        GroupCombo()->model()->sort(0);
        GroupCombo()->setCurrentIndex(-1);
    }
    return TRUE;
}

void CWndMetaProperties::AddRow(const QString& contactId, const QString& netClass, const QString& netId)
{
    CListCtrl* members = Members();
    // The row is appended at the end, and the index returned by InsertItem is used for the other
    // two columns.
    const int row = members->InsertItem(members->GetItemCount(), contactId);
    members->SetItemText(row, kNetClassColumn, netClass);
    members->SetItemText(row, kNetIdColumn, netId);
}

bool CWndMetaProperties::HasRow(const QString& contactId, const QString& netClass, const QString& netId) const
{
    const CListCtrl* members = Members();
    // This is a linear scan that compares all three columns as text. The same contact id on
    // another account counts as a different row.
    for (int row = 0; row < members->GetItemCount(); ++row)
        if (members->GetItemText(row, kIdColumn) == contactId &&
            members->GetItemText(row, kNetClassColumn) == netClass && members->GetItemText(row, kNetIdColumn) == netId)
            return true;
    return false;
}

void CWndMetaProperties::Fill(const QString& identifier)
{
    const CXmlElement* contact =
        g_pMetaManager != nullptr && !identifier.isEmpty() ? g_pMetaManager->FindMetaContact(identifier) : nullptr;
    // An empty or unknown identifier, or a missing store, leaves the page untouched.
    if (contact == nullptr)
        return;
    NameEdit()->setText(contact->GetAttribute(QStringLiteral("name"), QString()));
    IdentifierEdit()->setText(contact->GetAttribute(QStringLiteral("ucid"), QString()));
    GroupCombo()->setCurrentText(contact->GetAttribute(QStringLiteral("group"), QString()));
    for (const CXmlElement& element : contact->children) {
        if (element.name != QStringLiteral("element"))
            continue;
        const QString uuid = element.GetAttribute(QStringLiteral("net"), QString());
        // A member whose account UUID is not registered still gets a row, but its net class and
        // net id cells are empty.
        const CProtocolEntry* account =
            !uuid.isEmpty() && g_pProtocolManager != nullptr ? g_pProtocolManager->FindByUuid(uuid) : nullptr;
        AddRow(element.GetAttribute(QStringLiteral("id"), QString()),
               account != nullptr ? FromUtf16(account->netClass) : QString(),
               account != nullptr ? QString::number(account->netId) : QString());
    }
}

void CWndMetaProperties::Save()
{
    if (g_pMetaManager == nullptr || NameEdit() == nullptr || GroupCombo() == nullptr)
        return;
    // The identifier may be empty or short. SaveMetaContact can replace it, which is why it is
    // taken as a modifiable copy and written back below.
    QString identifier = IdentifierEdit()->text();
    g_pMetaManager->SaveMetaContact(identifier, NameEdit()->text(), GroupCombo()->currentText());
    // A second save of a new meta-contact must update it, not make another one.
    IdentifierEdit()->setText(identifier);
    const CListCtrl* members = Members();
    // Every row is offered to the store. AddSubcontact ignores members the meta-contact already
    // has, so saving twice does not duplicate them. Removed rows have already left the store in
    // OnRemoveMember.
    for (int row = 0; row < members->GetItemCount(); ++row) {
        const std::u16string contactId = members->GetItemText(row, kIdColumn).toStdU16String();
        const std::u16string netClass = members->GetItemText(row, kNetClassColumn).toStdU16String();
        g_pMetaManager->AddSubcontact(IdentityOf(contactId, netClass, members->GetItemText(row, kNetIdColumn)),
                                      identifier);
    }
    // This is the only place in the page where the store is written to its file.
    g_pMetaManager->Save();
}

void CWndMetaProperties::OnAddMember()
{
    CTreeNode* chosen = g_choose ? g_choose(this) : ChooseContact(this);
    if (chosen == nullptr)
        return;
    // The net id is compared and stored as decimal text, matching the column format that
    // IdentityOf parses back.
    const QString netId = QString::number(chosen->contact.netId);
    if (!HasRow(chosen->contact.contactId, chosen->contact.netClass, netId))
        AddRow(chosen->contact.contactId, chosen->contact.netClass, netId);
}

bool CWndMetaProperties::CanRemoveMember() const
{
    return IdentifierEdit()->text().size() >= kShortestRemovableIdentifier;
}

void CWndMetaProperties::OnRemoveMember()
{
    CListCtrl* members = Members();
    const QString identifier = IdentifierEdit()->text();
    const int row = members->GetNextItem(-1, LVNI_SELECTED);
    // The method acts only when the selected row is also the focused row and the identifier has at
    // least 3 characters. Otherwise nothing changes.
    if (identifier.size() < kShortestIdentifier || row < 0 || members->currentIndex().row() != row)
        return;
    const std::u16string contactId = members->GetItemText(row, kIdColumn).toStdU16String();
    const std::u16string netClass = members->GetItemText(row, kNetClassColumn).toStdU16String();
    const zaqContactId member = IdentityOf(contactId, netClass, members->GetItemText(row, kNetIdColumn));
    // The row is deleted before the store is asked. The return value of RemoveSubcontact is
    // ignored, so the row disappears even when the store had no such member.
    members->DeleteItem(row);
    if (g_pMetaManager != nullptr)
        g_pMetaManager->RemoveSubcontact(member, identifier);
}

void CWndMetaProperties::OnCleanUp()
{
    const QString question = QStringLiteral(
        "Jeśli któraś sieć nie jest obecnie zalogowana i jej kontakty nie są obecne na liście (kontaktów) to zostaną "
        "usunięte z bazy danych metakontaktów, nawet jeśli są prawidłowe.");
    const QString title = QStringLiteral("Chcesz kontynuować?");
    if (!(g_ask ? g_ask(this, title, question) : Ask(this, title, question)) || g_pMetaManager == nullptr)
        return;
    // The count from RemoveOrphans fills %1. RemoveOrphans does not save, so the cleaned store
    // reaches the file only on the next Save.
    const QString report = QStringLiteral("Usunięto %1 porzuconych składowych").arg(g_pMetaManager->RemoveOrphans());
    const QString done = QStringLiteral("Operacja ukończona");
    if (g_tell)
        g_tell(this, done, report);
    else
        Tell(this, done, report);
}

void CWndMetaProperties::ShowMenu(const QPoint& screenPoint)
{
    // The menu deletes itself when closed. Its actions send WM_COMMAND, so they are handled by
    // OnCommand together with the button.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QStringLiteral("Dodaj kontakt...")), &QAction::triggered, this,
                     [this] { SendMessage(WM_COMMAND, ID_ADD_MEMBER, 0); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Usuń kontakt"));
    // The enabled state depends only on the identifier length, not on whether a row is selected;
    // OnRemoveMember checks the selection itself.
    remove->setEnabled(CanRemoveMember());
    QObject::connect(remove, &QAction::triggered, this, [this] { SendMessage(WM_COMMAND, ID_REMOVE_MEMBER, 0); });
    menu->popup(screenPoint);
}

BOOL CWndMetaProperties::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_ADD_MEMBER:
        OnAddMember();
        return TRUE;
    case ID_REMOVE_MEMBER:
        OnRemoveMember();
        return TRUE;
    case IDC_CLEAN_UP:
        OnCleanUp();
        return TRUE;
    default:
        return COptionsDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CWndMetaProperties::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only a right click on the member list opens the menu. A zero lParam is skipped before it is
    // read as an NMHDR.
    if (message == WM_NOTIFY && wParam == IDC_MEMBERS && lParam != 0 &&
        reinterpret_cast<const NMHDR*>(lParam)->code == NM_RCLICK) {
        ShowMenu(QCursor::pos());
        return 0;
    }
    return COptionsDialog::WindowProc(message, wParam, lParam);
}
