/*
 * Shows a plug-in's about dialog from a template built in code. The template lays out the body
 * text box and the OK button from fixed sizes, and CreateControls adds the banner across the top.
 * The constructor takes over the record's image. OnInitDialog fills the banner, caption and body
 * from the record, then hands the image to the banner and clears m_hImage. The destructor
 * therefore frees the image only when the banner never received it.
 */
#include "WndAboutPlug.h"

#include "Banner.h"
#include "Button.h"

#include "PaintDC.h"
#include "mortar/TextConvert.h"

#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 332;
constexpr int kHeight = 343;
constexpr int kMargin = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

void FreeImage(void* image, BOOL bitmap)
{
    // The flag chooses the type to delete. Deleting a null pointer, as left after the banner took
    // the image, does nothing.
    if (bitmap)
        delete static_cast<CBitmap*>(image);
    else
        delete static_cast<QIcon*>(image);
}

void CreateControls(CWnd& window)
{
    auto* banner = new CBanner;
    banner->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, CWndAboutPlug::kBannerHeight}, &window,
                   CWndAboutPlug::IDC_BANNER);
    // The body keeps a vertical scroll bar even when the text is short.
    qobject_cast<QPlainTextEdit*>(window.GetDlgItem(CWndAboutPlug::IDC_BODY))
        ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

DialogTemplate Template()
{
    using enum ControlClass;
    // Worked numbers: the body starts at 96 + 10 = 106, and the button at 343 - 10 - 23 = 310. The
    // body is then 310 - 10 - 106 = 194 high and 332 - 20 = 312 wide.
    const int bodyTop = CWndAboutPlug::kBannerHeight + kMargin;
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    return {.size = QSize(kWidth, kHeight),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls,
            .controls = {
                {CWndAboutPlug::IDC_BODY,
                 TextEdit,
                 {},
                 QRect(kMargin, bodyTop, kWidth - 2 * kMargin, buttonTop - kMargin - bodyTop),
                 ES_READONLY},
                {IDOK, PushButton, QStringLiteral("OK"), QRect(kMargin, buttonTop, kButtonWidth, kButtonHeight),
                 BS_DEFPUSHBUTTON},
            }};
}

} // namespace

CWndAboutPlug::CWndAboutPlug(const zaqAboutInfo* info, CWnd* parent)
    : CDialog(IDD, parent), m_pInfo(info), m_hImage(info->image), m_bBitmap(info->isBitmap != 0 ? TRUE : FALSE)
{
    // The template is registered once for the module; every later about box reuses it.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndAboutPlug::~CWndAboutPlug()
{
    FreeImage(m_hImage, m_bBitmap);
}

BOOL CWndAboutPlug::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    auto* banner = dynamic_cast<CBanner*>(GetDlgItem(IDC_BANNER));
    if (banner != nullptr) {
        // The banner is stretched to the real client width. Nothing is repainted yet, since the
        // dialog is not visible.
        banner->MoveWindow(0, 0, client.Width(), kBannerHeight, FALSE);
        banner->SetTexts(FromUtf16(m_pInfo->line1), FromUtf16(m_pInfo->line2), FromUtf16(m_pInfo->line3));
    }
    SetWindowText(FromUtf16(m_pInfo->caption));
    if (auto* body = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_BODY)))
        body->setPlainText(FromUtf16(m_pInfo->body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The banner takes the image only if it exists; otherwise m_hImage stays set and the
    // destructor frees it.
    if (banner != nullptr) {
        banner->m_hImage = m_hImage;
        banner->m_bBitmap = m_bBitmap;
        m_hImage = nullptr;
    }
    // The dialog keeps its opening size and cannot be resized.
    setFixedSize(size());
    return TRUE;
}

BOOL CWndAboutPlug::OnEraseBkgnd(CDC*)
{
    // Returning TRUE reports the background as handled, so it is never erased.
    return TRUE;
}

void CWndAboutPlug::OnPaint()
{
    CPaintDC dc(this);
}
