#include "WndAboutPlug.h"

#include "Banner.h"

#include "PaintDC.h"

#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 332;
constexpr int kHeight = 343;
constexpr int kMargin = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

void FreeImage(void* image, BOOL bitmap)
{
    if (bitmap)
        delete static_cast<CBitmap*>(image);
    else
        delete static_cast<QIcon*>(image);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = [](CWnd& window) {
            auto* banner = new CBanner;
            banner->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, CWndAboutPlug::kBannerHeight}, &window,
                           CWndAboutPlug::IDC_BANNER);
            auto* body = new QPlainTextEdit(&window);
            body->setReadOnly(true);
            body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            const int bodyTop = CWndAboutPlug::kBannerHeight + kMargin;
            const int buttonTop = kHeight - kMargin - kButtonHeight;
            body->setGeometry(kMargin, bodyTop, kWidth - 2 * kMargin, buttonTop - kMargin - bodyTop);
            CWnd::SetDlgCtrlID(body, CWndAboutPlug::IDC_BODY);
            auto* ok = new QPushButton(QStringLiteral("OK"), &window);
            ok->setGeometry(kMargin, buttonTop, kButtonWidth, kButtonHeight);
            ok->setDefault(true);
            CWnd::SetDlgCtrlID(ok, IDOK);
        };
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndAboutPlug::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndAboutPlug::CWndAboutPlug(const zaqAboutInfo* info, CWnd* parent)
    : CDialog(IDD, parent), m_pInfo(info), m_hImage(info->image), m_bBitmap(info->isBitmap != 0 ? TRUE : FALSE)
{
    RegisterTemplate();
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
        banner->MoveWindow(0, 0, client.Width(), kBannerHeight, FALSE);
        banner->SetTexts(Text(m_pInfo->line1), Text(m_pInfo->line2), Text(m_pInfo->line3));
    }
    SetWindowText(Text(m_pInfo->caption));
    if (auto* body = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_BODY)))
        body->setPlainText(Text(m_pInfo->body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (banner != nullptr) {
        banner->m_hImage = m_hImage;
        banner->m_bBitmap = m_bBitmap;
        m_hImage = nullptr;
    }
    setFixedSize(size());
    return TRUE;
}

BOOL CWndAboutPlug::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CWndAboutPlug::OnPaint()
{
    CPaintDC dc(this);
}
