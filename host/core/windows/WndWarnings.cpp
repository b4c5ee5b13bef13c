/*
 * A resizable dialog that collects warning texts and shows them in an icon list above a centred OK
 * button. Every text is kept in m_warnings, so warnings added before the window exists are
 * replayed into the list by OnInitDialog. Once the window exists, AddWarning also appends to the
 * list and shows the window. OK empties both the stored texts and the list before the dialog
 * closes.
 */
#include "WndWarnings.h"

#include "WarningsListBox.h"

#include <QPushButton>

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

void RegisterTemplate()
{
    // The function-local static runs the lambda only once, however many dialogs are constructed;
    // the bool itself is never read.
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(389, 241);
        dialog.caption = QStringLiteral("Ostrzeżenia");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = [](CWnd& window) {
            auto* list = new CWarningsListBox;
            list->setParent(&window);
            CWnd::SetDlgCtrlID(list, CWndWarnings::IDC_WARNINGS_LIST);
            auto* ok = new QPushButton(QStringLiteral("OK"), &window);
            CWnd::SetDlgCtrlID(ok, IDOK);
        };
        // The template is keyed by the module that holds this function together with IDD, which
        // the constructor passes to CDialog.
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndWarnings::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndWarnings::CWndWarnings() : CDialog(IDD)
{
    RegisterTemplate();
}

CWndWarnings::~CWndWarnings() = default;

BOOL CWndWarnings::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

void CWndWarnings::AddWarning(const QString& text)
{
    m_warnings.Add(text);
    if (m_pList != nullptr)
        m_pList->AddString(text, CWarningsList::kWarningImage);
    if (m_hWnd != nullptr)
        ShowWindow(SW_SHOW);
}

void CWndWarnings::SetImageList(const QList<QIcon>& images)
{
    if (m_pList != nullptr)
        m_pList->SetImageList(images, QSize(kImageSize, kImageSize));
}

void CWndWarnings::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    // The list pointer is refreshed from the control created by the template factory; dynamic_cast
    // yields null if that control is not a CWarningsListBox.
    m_pList = dynamic_cast<CWarningsListBox*>(GetDlgItem(IDC_WARNINGS_LIST));
}

BOOL CWndWarnings::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const CWarningsList::Entry& entry : m_warnings.Entries())
        m_pList->AddString(entry.text, entry.image);
    return TRUE;
}

void CWndWarnings::OnOK()
{
    m_warnings.Clear();
    if (m_pList != nullptr)
        m_pList->ResetContent();
    CDialog::OnOK();
}

void CWndWarnings::OnSize(UINT, int cx, int cy)
{
    QWidget* list = GetDlgItem(IDC_WARNINGS_LIST);
    QWidget* ok = GetDlgItem(IDOK);
    // Does nothing until both controls exist.
    if (list == nullptr || ok == nullptr)
        return;
    // With the template size cx=389 and cy=241, buttonTop is 241-7-23=211. The list then gets 375
    // by 197 at (7,7), and the button gets x=(389-75)/2=157.
    const int buttonTop = cy - kMargin - kButtonHeight;
    list->setGeometry(kMargin, kMargin, cx - 2 * kMargin, buttonTop - 2 * kMargin);
    ok->setGeometry((cx - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
}
