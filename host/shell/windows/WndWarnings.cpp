/*
 * Shows the warnings window. CreateList adds the list box, and OnSize places it together with the
 * OK button. Each warning is kept in a CWarningsList as well as in the list box, so warnings that
 * arrive before the window exists are loaded into the list in OnInitDialog. SetImageList rebuilds
 * the 32-pixel image list from icons, and the list receives it whenever the list exists. OK
 * empties both stores before the dialog ends.
 */
#include "WndWarnings.h"

#include "Bitmap.h"
#include "UIListBoxEx.h"

#include <QPushButton>

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr DWORD kListStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;

void CreateList(CWnd& window)
{
    auto* list = new CUIListBoxEx;
    // The 1 by 1 rectangle is only a placeholder until OnSize sets the real geometry.
    list->Create(kListStyle, CRect(kMargin, kMargin, kMargin + 1, kMargin + 1), &window,
                 CWndWarnings::IDC_WARNINGS_LIST);
}

// Placed by the window as it is sized.
DialogTemplate Template()
{
    return {.size = QSize(389, 241),
            .caption = QStringLiteral("Ostrzeżenia"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateList,
            .controls = {{IDOK, ControlClass::PushButton, QStringLiteral("OK"), QRect()}}};
}

// An icon as the image list takes it: a picture of exactly the list's size.
QImage IconPicture(const QIcon& icon, int size)
{
    // The icon may return a smaller pixmap than asked for. The picture is then stretched to
    // exactly size by size, ignoring its aspect ratio.
    const QImage picture = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    if (picture.size() == QSize(size, size))
        return picture;
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

CWndWarnings::CWndWarnings() : CDialog(IDD)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndWarnings::~CWndWarnings() = default;

BOOL CWndWarnings::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

void CWndWarnings::AddWarning(const QString& text)
{
    // The warning is recorded even before the window exists, so OnInitDialog can replay it later.
    m_warnings.Add(text);
    if (m_pList != nullptr)
        m_pList->AddString(text, CWarningsList::kWarningImage);
    // The window shows only once it has been created; earlier warnings wait in m_warnings.
    if (m_hWnd != nullptr)
        ShowWindow(SW_SHOW);
}

void CWndWarnings::SetImageList(const QList<QIcon>& images)
{
    // The old image list is deleted first, so each call replaces every image. Image indexes follow
    // the order of the icons given.
    m_images.DeleteImageList();
    m_images.Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 1, 1);
    for (const QIcon& icon : images) {
        CBitmap picture;
        picture.CreateFromImage(IconPicture(icon, kImageSize));
        m_images.Add(&picture, CLR_NONE);
    }
    if (m_pList != nullptr)
        m_pList->SetImageList(&m_images);
}

void CWndWarnings::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    m_pList = dynamic_cast<CUIListBoxEx*>(GetDlgItem(IDC_WARNINGS_LIST));
}

BOOL CWndWarnings::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The image list goes to the list box only if SetImageList has already built one.
    if (m_images.GetSafeHandle() != nullptr)
        m_pList->SetImageList(&m_images);
    // Warnings collected before the window existed now fill the list, in order of arrival.
    for (const CWarningsList::Entry& entry : m_warnings.Entries())
        m_pList->AddString(entry.text, entry.image);
    return TRUE;
}

void CWndWarnings::OnOK()
{
    // Both stores are cleared, so the next warning starts a fresh list.
    m_warnings.Clear();
    if (m_pList != nullptr)
        m_pList->ResetContent();
    CDialog::OnOK();
}

void CWndWarnings::OnSize(UINT, int cx, int cy)
{
    QWidget* list = GetDlgItem(IDC_WARNINGS_LIST);
    QWidget* ok = GetDlgItem(IDOK);
    if (list == nullptr || ok == nullptr)
        return;
    // Worked example at 389 by 241: the button top is 241 - 7 - 23 = 211. The list is 375 wide and
    // 211 - 14 = 197 high. OK sits at x = (389 - 75) / 2 = 157.
    const int buttonTop = cy - kMargin - kButtonHeight;
    list->setGeometry(kMargin, kMargin, cx - 2 * kMargin, buttonTop - 2 * kMargin);
    ok->setGeometry((cx - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
}
