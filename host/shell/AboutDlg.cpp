/*
 * Draws the about box by hand on a dialog built from an in-code template. Template describes a
 * 420×330 Verdana dialog whose only control is a default OK button, and the constructor registers
 * it under IDD for this module. OnInitDialog replaces the template's caption. OnPaint draws
 * everything else: a grey fade, the 48-pixel main icon, the bold title from BuildTitle, the
 * compile date and time, and the grouped credits, at the pixel positions held in the constants
 * below.
 */
#include "AboutDlg.h"

#include "GraphManager.h"
#include "HostVersion.h"

#include "Button.h"
#include "PaintDC.h"
#include "Resources.h"
#include "XImage.h"

#include <QPushButton>

namespace {

constexpr QSize kDialogSize(420, 330);
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
constexpr int kMargin = 10;
constexpr int kIconPosition = 22;
constexpr int kTextLeft = 90;
constexpr int kTextRight = 400;
constexpr int kTextBottom = 300;
constexpr int kTitleTop = 22;
constexpr int kBuildTop = 48;
constexpr int kCreditsTop = 100;
constexpr int kLabelRight = 80;
constexpr int kCreditRightMargin = 5;
constexpr int kLineGap = 10;
constexpr int kGroupGap = 10;

// One credit row: label is drawn right-aligned left of kLabelRight, and text wraps between
// kTextLeft and the client's right edge less kCreditRightMargin.
struct Credit
{
    const char* label;
    const char* text;
};

// The credits, in groups.
const std::vector<std::vector<Credit>>& Credits()
{
    static const std::vector<std::vector<Credit>> credits = {
        {{"Program:", "Zespół programistów komunikatora"}, {"Grafika:", "Ikony i motyw: zespół komunikatora"}},
        {{"Biblioteki:", "Qt, expat, SQLite, Hunspell, zlib"},
         {"Dzięki:", "Wszystkim, którzy zgłaszali błędy, podsuwali pomysły i sprawdzali kolejne wersje."}},
    };
    return credits;
}

DialogTemplate Template()
{
    // The OK button sits kMargin in from the bottom-right corner: x = 420 - 10 - 90 = 320 and y =
    // 330 - 10 - 26 = 294.
    return {.size = kDialogSize,
            .caption = QStringLiteral("O ZAQ..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {{IDOK, ControlClass::PushButton, QStringLiteral("OK"),
                          QRect(kDialogSize.width() - kMargin - kButtonWidth,
                                kDialogSize.height() - kMargin - kButtonHeight, kButtonWidth, kButtonHeight),
                          BS_DEFPUSHBUTTON}}};
}

bool CreateVerdana(CFont& font, CDC& dc, int points, LONG weight)
{
    // A negative height asks for that character height in pixels, so 11 points at 96 pixels per
    // inch gives -MulDiv(11, 96, 72) = -15. Answers whether the font was made.
    return font.CreateFont(-MulDiv(points, dc.GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET,
                           0, 0, DEFAULT_QUALITY, 0, QStringLiteral("Verdana")) != FALSE;
}

} // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD, nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::BuildTitle()
{
    const QString version = QString::fromLatin1(kHostVersionText);
    return QStringLiteral("Quarn (AMD64) - Kompilacja: ") + version.section(QLatin1Char('.'), -1);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(QStringLiteral("O Quarn"));
    return TRUE;
}

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    TRIVERTEX vertices[2] = {{client.left, client.bottom, 0xE000, 0xE000, 0xE000, 0},
                             {client.right, client.top, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    dc.GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);

    // The icon is left out when there is no graph manager or it has no such image.
    if (g_pGraphManager != nullptr)
        if (const CxImage* icon = g_pGraphManager->GetImage(QStringLiteral("Image/IconMain48")))
            icon->Draw(&dc, kIconPosition, kIconPosition);

    dc.SetBkMode(TRANSPARENT);
    CFont titleFont;
    CFont textFont;
    CreateVerdana(titleFont, dc, 11, FW_BOLD);
    CreateVerdana(textFont, dc, 8, FW_NORMAL);
    CFont* previous = dc.SelectObject(&titleFont);
    CRect title(kTextLeft, kTitleTop, kTextRight, kTextBottom);
    dc.DrawText(BuildTitle(), &title, DT_WORDBREAK | DT_NOPREFIX);

    dc.SelectObject(&textFont);
    CRect build(kTextLeft, kBuildTop, kTextRight, kTextBottom);
    dc.DrawText(QStringLiteral("Build: %1 @ %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__)), &build,
                DT_WORDBREAK | DT_NOPREFIX);

    // Each credit text is first measured with DT_CALCRECT, which grows the zero-height rectangle
    // to the wrapped height, and then drawn in it. y then moves down by that height plus kLineGap,
    // and by kGroupGap more after each group, so a text that wraps to two 13-pixel lines takes 36
    // pixels.
    int y = kCreditsTop;
    for (const std::vector<Credit>& group : Credits()) {
        for (const Credit& credit : group) {
            CRect label(0, y, kLabelRight, y + kTextBottom);
            dc.DrawText(QString::fromUtf8(credit.label), &label, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
            CRect text(kTextLeft, y, client.Width() - kCreditRightMargin, y);
            const QString line = QString::fromUtf8(credit.text);
            dc.DrawText(line, &text, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
            dc.DrawText(line, &text, DT_WORDBREAK | DT_NOPREFIX);
            y += text.Height() + kLineGap;
        }
        y += kGroupGap;
    }
    // The old font goes back before titleFont and textFont are destroyed at the end of the scope,
    // so neither is still selected when it is deleted.
    dc.SelectObject(previous);
}
