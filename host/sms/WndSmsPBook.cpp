/*
 * Shows a modal phone-book picker: the combo lists the contact book first and then the phone-book
 * files found in the folder, and choosing one refills the list with its entries. OK, or a
 * double-click, joins the phones of the selected rows into m_strResult before closing.
 */
#include "WndSmsPBook.h"

#include "ProfileManager.h"
#include "SmsPhoneBook.h"

#include "Button.h"
#include "ComboBox.h"
#include "ListCtrl.h"
#include "Resources.h"

#include <QDir>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 340;
constexpr int kNameColumn = 0;
constexpr int kPhoneColumn = 1;

DialogTemplate Template()
{
    using enum ControlClass;
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Książka telefoniczna"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, GroupBox, QStringLiteral("Wybór ksiązki"), QRect(6, 4, 288, 50)},
                {CWndSmsPBook::IDC_BOOK, ComboBox, {}, QRect(14, 22, 272, 22), WS_TABSTOP | CBS_DROPDOWNLIST},
                {0, GroupBox, QStringLiteral("Telefon(y)"), QRect(6, 58, 288, 240)},
                {CWndSmsPBook::IDC_LIST,
                 ListCtrl,
                 {},
                 QRect(14, 76, 272, 214),
                 WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
                {IDOK, Button, QStringLiteral("&Wybierz"), QRect(120, 306, 80, 26), WS_TABSTOP | BS_PUSHBUTTON},
                {IDCANCEL, Button, QStringLiteral("&Anuluj"), QRect(210, 306, 80, 26), WS_TABSTOP | BS_PUSHBUTTON},
            }};
}

QString ProfileFolder()
{
    // Empty when no profile manager exists.
    return g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString();
}

// Each entry goes to the top, so the list shows them last first.
void ShowEntries(CListCtrl& list, const std::vector<SmsPhoneBookEntry>& entries)
{
    // Example: entries A, B, C are inserted at row 0 in turn, so the list reads C, B, A.
    for (const SmsPhoneBookEntry& entry : entries) {
        const int row = list.InsertItem(0, entry.name);
        list.SetItemText(row, kPhoneColumn, entry.phone);
    }
}

} // namespace

CWndSmsPBook::CWndSmsPBook(CWnd* parent, const QString& folder)
    : CDialog(IDD, parent), m_strFolder(folder.isEmpty() ? ProfileFolder() : folder)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CListCtrl* CWndSmsPBook::List() const
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
}

CComboBox* CWndSmsPBook::Books() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_BOOK));
}

BOOL CWndSmsPBook::OnInitDialog()
{
    CDialog::OnInitDialog();
    CComboBox* books = Books();
    // The contact book takes index 0, so files start at index 1, which OnBookChosen relies on.
    books->AddString(QStringLiteral("<Książka ZAQ>"));
    for (const QString& file : FindPhoneBookFiles(m_strFolder))
        books->AddString(file);
    CListCtrl* list = List();
    list->InsertColumn(kNameColumn, QStringLiteral("Nazwa"), LVCFMT_LEFT, 140);
    list->InsertColumn(kPhoneColumn, QStringLiteral("Telefon"), LVCFMT_LEFT, 110);
    // Lets several rows be chosen at once; OnOK collects them all.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double-click accepts the current selection like the OK button.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
    if (books->GetCount() > 0) {
        // Fills the list for the first entry at once.
        books->SetCurSel(0);
        OnBookChosen();
    }
    return TRUE;
}

void CWndSmsPBook::OnBookChosen()
{
    CListCtrl* list = List();
    // Updates are held off during the refill so the list redraws once.
    list->setUpdatesEnabled(false);
    list->DeleteAllItems();
    const int selected = Books()->GetCurSel();
    // Index 0 is the contact book; any other index names a file relative to the folder; -1, with
    // nothing chosen, leaves the list empty.
    if (selected == 0) {
        ShowEntries(*list, ReadContactBook());
    } else if (selected > 0) {
        QString file;
        Books()->GetLBText(selected, file);
        ShowEntries(*list, ReadPhoneBookFile(QDir(m_strFolder).filePath(file)));
    }
    list->setUpdatesEnabled(true);
}

void CWndSmsPBook::OnOK()
{
    QStringList phones;
    const CListCtrl* list = List();
    // GetNextItem from -1 walks the selected rows in list order, ending with -1.
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED))
        phones.append(list->GetItemText(row, kPhoneColumn));
    m_strResult = JoinChosenPhones(phones);
    CDialog::OnOK();
}

BOOL CWndSmsPBook::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_BOOK && HIWORD(wParam) == CBN_SELCHANGE) {
        OnBookChosen();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
