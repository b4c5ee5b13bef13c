/*
 * The profile chooser. It builds an owner-drawn list and four buttons, then fills the list with
 * each profile's picture and text from CProfileManager. OK, or a double click on the list, records
 * the selected row and ends the dialog. Add runs CWndProfileAdd, asks the manager to create the
 * profile, reloads the profiles and refills the list. The list draws from m_images, which
 * FillProfileList rebuilds on each fill and OnDestroy frees. Both warnings go through a procedure
 * that SetMessageBoxProc can replace.
 */
#include "WndProfileManager.h"

#include "DialogPlacement.h"
#include "ProfileManager.h"
#include "WndProfileAdd.h"

#include "Bitmap.h"
#include "UIListBoxEx.h"
#include "XImageConvert.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 330;
constexpr int kMargin = kDialogMargin;
constexpr int kButtonWidth = kDialogButtonWidth;
constexpr int kButtonHeight = kDialogButtonHeight;
constexpr int kListPictureSize = 48;

// The list comes first in the tab order, then the buttons.
void CreateControls(CWnd& window)
{
    // This gives 297 for a 330-high dialog, so the list runs from 10,10 to 350,287, one margin
    // above the buttons.
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    // The owner-drawn list is created directly rather than from a template entry, with LBS_NOTIFY
    // so that its double clicks reach OnCommand.
    auto* list = new CUIListBoxEx;
    list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                     LBS_NOINTEGRALHEIGHT,
                 CRect(kMargin, kMargin, kWidth - kMargin, buttonTop - kMargin), &window,
                 CWndProfileManager::IDC_PROFILES);
    const TemplateControl buttons[] = {
        {CWndProfileManager::IDC_ADD, ControlClass::PushButton, QStringLiteral("&Dodaj"),
         QRect(kMargin, buttonTop, kButtonWidth, kButtonHeight)},
        {CWndProfileManager::IDC_REMOVE, ControlClass::PushButton, QStringLiteral("&Usuń"),
         QRect(2 * kMargin + kButtonWidth, buttonTop, kButtonWidth, kButtonHeight), WS_DISABLED},
    };
    CreateTemplateControls(window, buttons);
    AddOkCancelButtons(window, QStringLiteral("&OK"), kWidth, kHeight);
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Zarządzanie profilami"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

// The picture of a profile in the chooser: its "_avatar.png", else the built-in one, at the list's size.
QImage ListPicture(const QString& folder)
{
    constexpr int size = kListPictureSize;
    CxImage picture;
    // If the profile's avatar cannot be loaded, the built-in resource is used instead.
    if (!picture.Load(folder + QStringLiteral("_avatar.png"), CXIMAGE_FORMAT_PNG))
        picture.LoadResource(QString::fromUtf16(CProfileManager::kBuiltInAvatar));
    // Only pictures that are not already 48 by 48 are scaled, and the aspect ratio is ignored: a
    // 96 by 48 picture is squeezed to 48 by 48.
    if (picture.GetWidth() != size || picture.GetHeight() != size)
        picture = CxImage(picture.Image().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return lutIconFromXImage(picture).pixmap(size, size).toImage();
}

void ShowToolkitExclamation(const QString& text, const QString& title)
{
    // The default for m_showExclamation; QMessageBox::warning takes the title before the text.
    QMessageBox::warning(nullptr, title, text);
}

} // namespace

CWndProfileManager::CWndProfileManager(CProfileManager& profiles, CWnd* parent)
    : CDialog(IDD, parent), m_profiles(profiles), m_showExclamation(ShowToolkitExclamation)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndProfileManager::~CWndProfileManager() = default;

void CWndProfileManager::SetMessageBoxProc(MessageBoxProc showExclamation)
{
    // Replaces the procedure that both warnings go through: the one for a missing selection and
    // the one for a failed creation.
    m_showExclamation = std::move(showExclamation);
}

CUIListBoxEx* CWndProfileManager::GetProfileList() const
{
    // Null if the IDC_PROFILES control is not a CUIListBoxEx.
    return dynamic_cast<CUIListBoxEx*>(GetDlgItem(IDC_PROFILES));
}

BOOL CWndProfileManager::OnInitDialog()
{
    CDialog::OnInitDialog();
    CUIListBoxEx* list = GetProfileList();
    m_images.Create(kListPictureSize, kListPictureSize, ILC_COLOR32 | ILC_MASK, 0, 1);
    // The list keeps a pointer to m_images, which FillProfileList empties and recreates in the
    // same object, so the pointer stays valid across refills.
    list->SetImageList(&m_images);
    FillProfileList(m_profiles, *list, m_images);
    PlaceStartupDialog(*this);
    return TRUE;
}

void CWndProfileManager::OnOK()
{
    // GetCurSel gives a negative value when nothing is selected; the warning then leaves the
    // dialog open.
    const int selected = GetProfileList()->GetCurSel();
    if (selected < 0) {
        m_showExclamation(QStringLiteral("Nie wybrałeś profilu do załadowania."), QStringLiteral("Brak profilu"));
        return;
    }
    // The row becomes the chosen index that ChooseProfileInteractively answers.
    m_nChosen = selected;
    EndDialog(IDOK);
}

BOOL CWndProfileManager::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_PROFILES:
        // A double click on the list acts like OK; other list notifications are consumed.
        if (HIWORD(wParam) == LBN_DBLCLK)
            OnOK();
        return TRUE;
    case IDC_ADD:
        OnAddProfile();
        return TRUE;
    case IDC_REMOVE:
        return TRUE;
    default:
        // OK, Cancel and any other ids go to the base class.
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CWndProfileManager::OnAddProfile()
{
    CWndProfileAdd dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // An answer of 0 from CreateProfile is taken as failure: the warning shows and the list stays
    // as it was.
    if (m_profiles.CreateProfile(dialog.MakeRequest()) == 0) {
        m_showExclamation(QStringLiteral("Błąd przy dodawaniu profilu!"), QStringLiteral("Błąd"));
        return;
    }
    // The profiles are read again before the refill so that the new one shows; the refill also
    // clears the selection.
    m_profiles.LoadProfiles();
    FillProfileList(m_profiles, *GetProfileList(), m_images);
}

void CWndProfileManager::OnDestroy()
{
    // The image list is freed before the base class tears down the dialog.
    m_images.DeleteImageList();
    CDialog::OnDestroy();
}

void FillProfileList(const CProfileManager& profiles, CUIListBoxEx& list, CImageList& images)
{
    // Recreating the image list makes picture indexes start at 0 again, matching the rows added
    // below.
    images.DeleteImageList();
    images.Create(kListPictureSize, kListPictureSize, ILC_COLOR32 | ILC_MASK, 0, 1);
    list.ResetContent();
    const std::vector<CProfileInfo>& listed = profiles.GetProfiles();
    for (size_t j = 0; j < listed.size(); ++j) {
        CBitmap picture;
        picture.CreateFromImage(ListPicture(listed[j].folder));
        const int image = images.Add(&picture, CLR_NONE);
        const int index = list.AddString(CProfileManager::ProfileListText(listed[j]), image);
        // Each row keeps its position j in GetProfiles as item data; with three profiles the data
        // are 0, 1 and 2.
        list.SetItemData(index, static_cast<DWORD>(j));
    }
}
