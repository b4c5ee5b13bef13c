/*
 * Edits the current profile's avatar as one in-memory picture that a preview control draws through
 * a pointer. OnInitDialog starts it empty and OptionsLoad copies the profile's avatar; Browse and
 * Remove replace or clear it and repaint, without touching disk. OptionsSave then either encodes
 * it as PNG into the profile folder and fires the avatar-changed event with its hashes, or deletes
 * the file, fires a removal event and restores the default avatar.
 */
#include "WndOptAvatar.h"

#include "AvatarPreview.h"
#include "EventManager.h"
#include "OptionsEnvironment.h"
#include "ProfileManager.h"
#include "SafeFile.h"
#include "mortar/Md5.h"
#include "mortar/Sha1.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqServiceNames.h"

#include "Button.h"
#include "Resources.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

const QString kAvatarFile = QStringLiteral("_avatar.png");
const QString kFilter =
    QStringLiteral("Obsługiwane formaty|*.png;*.bmp;*.jpg;*.jpeg;*.jpe|Portable Network Graphics (*.png)|*.png|"
                   "Bitmapki (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg;*jpe;*.jpeg||");

// Made through the template's createControls hook; its 126-pixel square at (24, 28) lies inside
// the frame spanning (8, 4) to (168, 174).
void CreatePreview(CWnd& page)
{
    auto* preview = new CAvatarPreview;
    preview->Create(QString(), WS_CHILD | WS_VISIBLE, CRect(24, 28, 24 + 126, 28 + 126), &page,
                    CWndOptAvatar::IDC_PREVIEW);
}

DialogTemplate Template()
{
    return {.size = QSize(440, 200),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreatePreview,
            .controls = {{0, ControlClass::GroupBox, QStringLiteral("Podgląd"), QRect(8, 4, 160, 170)},
                         {CWndOptAvatar::IDC_BROWSE, ControlClass::Button, QStringLiteral("&Przeglądaj..."),
                          QRect(180, 28, 120, 26), WS_TABSTOP | BS_PUSHBUTTON},
                         {CWndOptAvatar::IDC_REMOVE, ControlClass::Button, QStringLiteral("&Usuń"),
                          QRect(180, 60, 120, 26), WS_TABSTOP | BS_PUSHBUTTON}}};
}

void FireAvatarChanged(const zaqAvatarChange& change)
{
    // Without an event manager the change is dropped; the struct's address travels as the wParam.
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_AVATAR_CHANGED, reinterpret_cast<zaqWParam>(&change), 0);
}

void TellUser(CWnd* page, const QString& text, OptionsEnvironment::Icon icon)
{
    GetOptionsEnvironment().messageBox(page, text, QStringLiteral("Błąd"), icon);
}

} // namespace

CWndOptAvatar::CWndOptAvatar(CWnd* parent) : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32"))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Awatar");
    m_strDescription = QStringLiteral("Opcje awatara (dla sieci obsługujących tę funkcję).");
}

CWndOptAvatar::~CWndOptAvatar() = default;

CAvatarPreview* CWndOptAvatar::Preview() const
{
    return dynamic_cast<CAvatarPreview*>(GetDlgItem(IDC_PREVIEW));
}

void CWndOptAvatar::ShowPicture()
{
    if (CAvatarPreview* preview = Preview()) {
        // The preview keeps this pointer, so m_picture must outlive it or be detached, as
        // OnDestroy does.
        preview->m_pImage = &m_picture;
        preview->Invalidate();
    }
}

BOOL CWndOptAvatar::OnInitDialog()
{
    CHostOptionsPage::OnInitDialog();
    m_picture = CxImage();
    ShowPicture();
    return TRUE;
}

void CWndOptAvatar::OptionsLoad()
{
    if (g_pProfileManager != nullptr)
        m_picture = CxImage(g_pProfileManager->GetCurrentProfile().avatar);
    ShowPicture();
}

void CWndOptAvatar::OnBrowse()
{
    const QString path = GetOptionsEnvironment().chooseFile(this, kFilter);
    if (!path.isEmpty())
        TakePicture(path);
}

bool CWndOptAvatar::TakePicture(const QString& path)
{
    QImageReader reader(path);
    // The format comes from the bytes, so a file with a wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        TellUser(this, QStringLiteral("Nie można odczytać obrazka z tego pliku."), OptionsEnvironment::Icon::Error);
        return false;
    }
    // Only square pictures pass; a 120 by 100 file is refused with a warning and the current
    // picture stays.
    if (picture.height() != picture.width()) {
        TellUser(this, QStringLiteral("Avatar MUSI byc symetryczny!"), OptionsEnvironment::Icon::Warning);
        return false;
    }
    // A side above kAvatarSide is resampled down: 256 by 256 becomes 110 by 110, while 64 by 64 is
    // kept as is. Since the picture is square, ignoring the aspect ratio changes nothing.
    m_picture = CxImage(picture.height() > kAvatarSide
                            ? picture.scaled(kAvatarSide, kAvatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            : picture);
    ShowPicture();
    return true;
}

void CWndOptAvatar::OnRemove()
{
    m_picture.Destroy();
    ShowPicture();
}

void CWndOptAvatar::OptionsSave()
{
    if (g_pProfileManager == nullptr)
        return;
    if (m_picture.IsValid())
        SaveAvatar();
    else
        RemoveAvatar();
}

void CWndOptAvatar::SaveAvatar()
{
    const QString path = g_pProfileManager->GetProfileDir() + kAvatarFile;
    QByteArray bytes;
    QBuffer png(&bytes);
    // Encoding into memory first lets the very same bytes be written to disk and hashed, so the
    // SHA-1 and MD5 sent out describe the saved file.
    png.open(QIODevice::WriteOnly);
    m_picture.Image().save(&png, "PNG");
    // The profile manager gets the picture before the write; when the write fails it still has it,
    // but no event is fired.
    g_pProfileManager->SetAvatar(m_picture.Image(), path);
    if (!WriteFileAtomically(path, bytes))
        return;
    // change holds only c_str() pointers into these strings, which live until SaveAvatar returns,
    // so they stay valid while the event is fired.
    const std::u16string name = kAvatarFile.toStdU16String();
    const std::u16string sha1 = lutSHA1(bytes.constData(), static_cast<size_t>(bytes.size())).toStdU16String();
    const std::u16string md5 = lutMD5(bytes.constData(), static_cast<size_t>(bytes.size())).toStdU16String();
    zaqAvatarChange change{};
    change.size = sizeof(zaqAvatarChange);
    change.file = name.c_str();
    change.sha1 = sha1.c_str();
    change.md5 = md5.c_str();
    change.kind = zaqAvatarSaved;
    FireAvatarChanged(change);
}

void CWndOptAvatar::RemoveAvatar()
{
    // A missing file is not treated as an error; the removal event fires either way, with file and
    // hash pointers left null by the zero initialization.
    QFile::remove(g_pProfileManager->GetProfileDir() + kAvatarFile);
    zaqAvatarChange change{};
    change.size = sizeof(zaqAvatarChange);
    change.kind = zaqAvatarRemoved;
    FireAvatarChanged(change);
    g_pProfileManager->LoadDefaultAvatar();
}

BOOL CWndOptAvatar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // HIWORD carries the notification and LOWORD the control id; anything other than these two
    // clicks goes to the base page.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_BROWSE:
            OnBrowse();
            return TRUE;
        case IDC_REMOVE:
            OnRemove();
            return TRUE;
        default:
            break;
        }
    }
    return CHostOptionsPage::OnCommand(wParam, lParam);
}

void CWndOptAvatar::OnDestroy()
{
    // Detached first, so the preview cannot draw from the picture destroyed next.
    if (CAvatarPreview* preview = Preview())
        preview->m_pImage = nullptr;
    m_picture.Destroy();
    CHostOptionsPage::OnDestroy();
}
