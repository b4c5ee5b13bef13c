/*
 * Builds a demo page in OnInitDialog at fixed positions: a banner, a row of buttons (plain, with a
 * menu, a check box, a disabled one), a status label and a flat toolbar. OnCommand turns each
 * handled click, menu command or toolbar press into a line in the status label; anything else goes
 * to COptionsDialog.
 */
#include "DemoButtonsPage.h"

#include "DemoIcons.h"

namespace {

// Ids count on from each explicit value: controls 3001 to 3007, menu commands 3101 to 3103,
// toolbar commands 3201 to 3204; OnCommand's menu numbering needs the menu commands consecutive.
enum : UINT
{
    kBannerId = 3001,
    kPlainId,
    kLitId,
    kMenuId,
    kToggleId,
    kDisabledId,
    kToolbarId,
    kOpenCommand = 3101,
    kSaveCommand,
    kCloseCommand,
    kNewCommand = 3201,
    kSendCommand,
    kFindCommand,
    kLockCommand,
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr int kToolImageSize = 24;

HICON SmallIcon(const QColor& color, const QString& letter)
{
    return CreateIconFromImage(DemoIcon(16, color, letter));
}

} // namespace

CDemoButtonsPage::CDemoButtonsPage(UINT templateId) : COptionsDialog(templateId, nullptr) {}

CDemoButtonsPage::~CDemoButtonsPage() = default;

BOOL CDemoButtonsPage::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    CFont* font = GetFont();

    m_banner.Create(QString(), kChild, CRect(10, 8, 440, 52), this, kBannerId);
    m_banner.SetIcon(CxImage(DemoIcon(32, QColor(0x2D, 0x5E, 0x7C), QStringLiteral("P"))));
    m_banner.SetWindowTextW(QStringLiteral("Kontrolki biblioteki panelry"),
                            QStringLiteral("Przyciski rysowane przez program, pasek narzędzi i separatory"));

    m_buttonsCaption.Create(QStringLiteral("Przyciski"), kChild, CRect(10, 62, 440, 78), this);
    m_plain.Create(QStringLiteral("Zwykły"), kChild | WS_TABSTOP, CRect(10, 86, 110, 114), this, kPlainId);
    m_plain.SetIcon(SmallIcon(QColor(0x2E, 0x8B, 0x57), QStringLiteral("Z")));
    m_plain.SetTooltipText(QStringLiteral("Zwykły przycisk z ikoną"));
    m_lit.Create(QStringLiteral("Wskazany"), kChild | WS_TABSTOP, CRect(118, 86, 218, 114), this, kLitId);
    m_lit.SetIcon(SmallIcon(QColor(0x8A, 0x4F, 0xB0), QStringLiteral("W")));
    m_menu.Create(QStringLiteral("Plik"), kChild | WS_TABSTOP, CRect(226, 86, 316, 114), this, kMenuId);
    // A bar with one pop-up: SetMenu takes over the bar, and the button opens its first sub-menu,
    // the item list.
    HMENU menu = CreateMenu();
    HMENU items = CreatePopupMenu();
    AppendMenu(items, MF_STRING, kOpenCommand, QStringLiteral("Otwórz..."));
    AppendMenu(items, MF_STRING, kSaveCommand, QStringLiteral("Zapisz"));
    AppendMenu(items, MF_SEPARATOR, 0);
    AppendMenu(items, MF_STRING, kCloseCommand, QStringLiteral("Zamknij"));
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(items), QStringLiteral("Plik"));
    m_menu.SetMenu(menu, this);
    // BS_AUTOCHECKBOX flips the check on each click before the command arrives, so OnCommand
    // reports the new state; it starts checked.
    m_toggle.Create(QStringLiteral("Przełącznik"), kChild | WS_TABSTOP | BS_AUTOCHECKBOX, CRect(10, 122, 110, 150),
                    this, kToggleId);
    m_toggle.SetCheck(1);
    m_disabled.Create(QStringLiteral("Wyłączony"), kChild | WS_TABSTOP, CRect(118, 122, 218, 150), this, kDisabledId);
    m_disabled.SetIcon(SmallIcon(QColor(0xC0, 0x6A, 0x1E), QStringLiteral("X")));
    // Shows a button in its disabled state from the start.
    m_disabled.EnableWindow(FALSE);

    m_upright.Create(QString(), kChild, CRect(326, 86, 328, 150), this);
    m_status.Create(QStringLiteral("Kliknij przycisk, polecenie menu albo pasek narzędzi."), kChild,
                    CRect(336, 86, 440, 150), this);

    m_toolbarCaption.Create(QStringLiteral("Pasek narzędzi"), kChild | SS_CENTER, CRect(10, 162, 440, 178), this);
    // 24-pixel 32-bit images, room for 4 and growing by 1; they are added in the labels' order, so
    // image i pairs with label i.
    m_toolImages.Create(kToolImageSize, kToolImageSize, ILC_COLOR32, 4, 1);
    AddDemoIcon(m_toolImages, QColor(0x2D, 0x5E, 0x7C), QStringLiteral("N"));
    AddDemoIcon(m_toolImages, QColor(0x2E, 0x8B, 0x57), QStringLiteral("W"));
    AddDemoIcon(m_toolImages, QColor(0x8A, 0x4F, 0xB0), QStringLiteral("S"));
    AddDemoIcon(m_toolImages, QColor(0xC0, 0x6A, 0x1E), QStringLiteral("B"));
    m_toolbar.Create(kChild | TBSTYLE_FLAT | CCS_NORESIZE, CRect(10, 186, 440, 236), this, kToolbarId);
    m_toolbar.SetImageList(&m_toolImages);
    m_toolbar.AddStrings(
        {QStringLiteral("Nowa"), QStringLiteral("Wyślij"), QStringLiteral("Szukaj"), QStringLiteral("Blokada")});
    TBBUTTON buttons[5];
    const int commands[] = {kNewCommand, kSendCommand, 0, kFindCommand, kLockCommand};
    // image counts only real buttons, so the separator at index 2 takes none: Find gets image and
    // label 2, Lock 3.
    for (int i = 0, image = 0; i < 5; ++i) {
        if (commands[i] == 0) {
            buttons[i].fsStyle = BTNS_SEP;
            buttons[i].iBitmap = 0;
            continue;
        }
        buttons[i].iBitmap = image;
        buttons[i].iString = image++;
        buttons[i].idCommand = commands[i];
    }
    // After the loop the last button, Lock, becomes a check button that stays down until pressed
    // again.
    buttons[4].fsStyle = BTNS_CHECK;
    m_toolbar.AddButtons(5, buttons);
    m_toolbar.EnableButton(kFindCommand, FALSE);

    // Only these plain controls take the dialog's font; FALSE skips an immediate redraw.
    for (CWnd* control :
         std::initializer_list<CWnd*>{&m_buttonsCaption, &m_upright, &m_status, &m_toolbarCaption, &m_toolbar})
        control->SetFont(font, FALSE);
    return TRUE;
}

BOOL CDemoButtonsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    QString what;
    switch (LOWORD(wParam)) {
    case kPlainId:
        what = QStringLiteral("przycisk „Zwykły”");
        break;
    case kLitId:
        what = QStringLiteral("przycisk „Wskazany”");
        break;
    case kToggleId:
        what = m_toggle.GetCheck() ? QStringLiteral("przełącznik włączony") : QStringLiteral("przełącznik wyłączony");
        break;
    case kOpenCommand:
    case kSaveCommand:
    case kCloseCommand:
        // Numbered from the first: kSaveCommand, 3102, gives 3102 - 3101 + 1 = 2.
        what = QStringLiteral("polecenie menu nr %1").arg(LOWORD(wParam) - kOpenCommand + 1);
        break;
    case kNewCommand:
    case kSendCommand:
    case kLockCommand:
        // The index counts the separator, so New and Send are 1 and 2 but Lock, at index 4, shows
        // as 5.
        what = QStringLiteral("przycisk paska nr %1").arg(m_toolbar.CommandToIndex(LOWORD(wParam)) + 1);
        break;
    // The banner, the menu button, the disabled button and Find come here too.
    default:
        return COptionsDialog::OnCommand(wParam, lParam);
    }
    m_status.SetWindowText(QStringLiteral("Kliknięto: ") + what);
    return TRUE;
}
