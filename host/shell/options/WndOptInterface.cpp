/*
 * Builds and runs the interface options page. The kChecks table pairs each check box with its
 * settings key, default value and label, so the dialog template, OptionsLoad and OptionsSave all
 * use the same data. OptionsLoad fills the controls and then sets which ones are enabled;
 * OnCommand re-applies the same enable rules as the user clicks. OptionsSave writes every setting
 * and then applies the taskbar, always-on-top and title choices to the live main window through
 * ApplyToMainWindow. The two preload fields are plain numbers, parsed so that any text that is not
 * a number is stored as 0.
 */
#include "WndOptInterface.h"

#include "OptionBindings.h"
#include "OptionsEnvironment.h"
#include "ProfileManager.h"
#include "SettingsStore.h"

#include "Button.h"
#include "Resources.h"

#include <QWidget>

// The "%name%" marker is replaced with the profile's name by MainWindowTitle; this string is used
// whenever the store has no title or does not exist.
const QString CWndOptInterface::kDefaultTitle = QStringLiteral("%name% @ Quarn");

namespace {

// One check box bound to one integer setting: the control id, the settings key, the value used
// when the key is absent, and the label in UTF-8.
struct CheckSetting
{
    UINT id;
    const char* key;
    int32_t defaultValue;
    const char* text;
};

// The notification and chat boxes, saved first and in this order.
const CheckSetting kChecks[] = {
    {CWndOptInterface::IDC_TN_NO_FULLSCREEN, "IF/TN/NoInFullScreen", 0,
     "Nie pokazuj jeśli włączona jest aplikacja pełnoekranowa"},
    {CWndOptInterface::IDC_TN_AVATAR, "IF/TN/UseAvatar", 1, "Pokazuj awatary w powiadomieniu"},
    {CWndOptInterface::IDC_TN_DESC, "IF/TN/UseDesc", 1, "Pokazuj opis w powiadomieniu"},
    {CWndOptInterface::IDC_TN_DISABLE, "IF/TN/Disable", 0, "Wyłącz wyskakujące powiadomienia całkowicie"},
    {CWndOptInterface::IDC_SCROLL_LOCK, "IF/Notify/UseScrollLock", 0, "Miganie scroll-lockiem przy nowej wiadomości"},
    {CWndOptInterface::IDC_HIDE_MINIMIZED, "IF/BV/HideMinimized", 0, "Ukryj okno główne przy minimalizacji"},
    {CWndOptInterface::IDC_NO_HEADER, "IF/CH/NoHeader", 0,
     "Nie pokazuj nagłówka z nazwą kontaktu i stanem \n(dla nowych okien)"},
    {CWndOptInterface::IDC_NO_AUTO_CLEAR, "IF/CH/NoAutoClear", 0,
     "Nie czyść automatycznie okien rozmowy po upływie 3h"},
    {CWndOptInterface::IDC_REMOVE_ALL, "IF/CH/RemoveAll", 0, "Usuń wszystkie zakładki przy zamknięciu okna rozmowy"},
    {CWndOptInterface::IDC_TRAY_NOTICE, "IF/CH/NoPopup", 0, "Informacja o nowych wiad. w zasobniku systemowym"},
    {CWndOptInterface::IDC_NO_BALLOON, "IF/CH/NoBaloon", 0, "Wyłącz powiadomienia balonikiem"},
};

// These two sit outside kChecks because OptionsSave saves them separately and passes their saved
// states on to ApplyToMainWindow.
const CheckSetting kNoTaskbar{CWndOptInterface::IDC_NO_TASKBAR, "IF/BV/NoTaskbar", 0, "Nie pokazuj ZAQ na pasku zadań"};
const CheckSetting kAlwaysOnTop{CWndOptInterface::IDC_ALWAYS_ON_TOP, "IF/BV/AlwaysOnTop", 0,
                                "Okno główne zawsze na wierzchu"};

// Every check box in the layout is an auto check box with a tab stop; only the id, label and
// rectangle differ.
TemplateControl Check(UINT id, const char* text, const QRect& rect)
{
    return {id, ControlClass::Button, QString::fromUtf8(text), rect, WS_TABSTOP | BS_AUTOCHECKBOX};
}

// Lays the page out top to bottom in three group boxes, taking the check box labels from the
// settings tables so the layout and the load/save code share one set of texts.
std::vector<TemplateControl> Controls()
{
    std::vector<TemplateControl> controls;
    controls.push_back({0, ControlClass::GroupBox, QStringLiteral("Powiadomienia"), QRect(8, 4, 424, 124)});
    // The first popup box is at y 22, and each box moves down by 24: the four boxes sit at 22, 46,
    // 70 and 94, and the scroll-lock box ends up at 118.
    int top = 22;
    for (const UINT id : {CWndOptInterface::IDC_TN_NO_FULLSCREEN, CWndOptInterface::IDC_TN_AVATAR,
                          CWndOptInterface::IDC_TN_DESC, CWndOptInterface::IDC_TN_DISABLE}) {
        // The label is looked up by id rather than by position, so this loop does not depend on
        // the order of kChecks.
        for (const CheckSetting& check : kChecks)
            if (check.id == id)
                controls.push_back(Check(id, check.text, QRect(20, top, 400, 20)));
        top += 24;
    }
    // This fixed index, and those below, assume the current order of kChecks: moving an entry in
    // the table changes which label these controls show.
    controls.push_back(Check(CWndOptInterface::IDC_SCROLL_LOCK, kChecks[4].text, QRect(20, top, 400, 20)));
    // The rest of the layout uses fixed coordinates; the no-header box is 34 high because its
    // label has an explicit line break.
    controls.insert(
        controls.end(),
        {
            {0, ControlClass::GroupBox, QStringLiteral("Okno główne"), QRect(8, 134, 424, 126)},
            Check(CWndOptInterface::IDC_HIDE_MINIMIZED, kChecks[5].text, QRect(20, 152, 400, 20)),
            Check(kNoTaskbar.id, kNoTaskbar.text, QRect(20, 176, 400, 20)),
            Check(kAlwaysOnTop.id, kAlwaysOnTop.text, QRect(20, 200, 400, 20)),
            {0, ControlClass::Label, QStringLiteral("Tytuł okna głównego:"), QRect(20, 228, 150, 20)},
            {CWndOptInterface::IDC_TITLE, ControlClass::LineEdit, {}, QRect(170, 226, 250, 22)},

            {0, ControlClass::GroupBox, QStringLiteral("Okna rozmowy"), QRect(8, 266, 424, 208)},
            Check(CWndOptInterface::IDC_NO_HEADER, kChecks[6].text, QRect(20, 284, 400, 34)),
            Check(CWndOptInterface::IDC_NO_AUTO_CLEAR, kChecks[7].text, QRect(20, 320, 400, 20)),
            Check(CWndOptInterface::IDC_REMOVE_ALL, kChecks[8].text, QRect(20, 344, 400, 20)),
            {0, ControlClass::Label, QStringLiteral("Wczytaj ostatnie: "), QRect(20, 372, 110, 20)},
            {CWndOptInterface::IDC_PRELOAD_COUNT, ControlClass::LineEdit, {}, QRect(130, 370, 40, 22)},
            {0, ControlClass::Label, QStringLiteral("wiadomości przy otwarciu okna,"), QRect(176, 372, 250, 20)},
            {0, ControlClass::Label, QStringLiteral("z ostatnich:"), QRect(20, 398, 110, 20)},
            {CWndOptInterface::IDC_PRELOAD_DAYS, ControlClass::LineEdit, {}, QRect(130, 396, 40, 22)},
            {0, ControlClass::Label, QStringLiteral("dni;"), QRect(176, 398, 100, 20)},
            Check(CWndOptInterface::IDC_TRAY_NOTICE, kChecks[9].text, QRect(20, 424, 400, 20)),
            Check(CWndOptInterface::IDC_NO_BALLOON, kChecks[10].text, QRect(40, 448, 380, 20)),
        });
    return controls;
}

// The scroll-lock check box is a hidden control: it keeps its setting without being shown.
void HideScrollLock(CWnd& page)
{
    // Runs as the template's createControls hook, so the box is hidden when the controls are made,
    // while OptionsLoad and OptionsSave still read and write its setting through kChecks.
    page.GetDlgItem(CWndOptInterface::IDC_SCROLL_LOCK)->hide();
}

// A 440 by 480 child page in 8-point Verdana, whose controls come from Controls().
DialogTemplate Template()
{
    return {.size = QSize(440, 480),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = HideScrollLock,
            .controls = Controls()};
}

// Parses the trimmed text in base 10, and returns 0 for anything that is not a whole number: " 25
// " gives 25, while "2x" and "" both give 0.
int32_t DecimalOf(const QString& text)
{
    bool isNumber = false;
    const int32_t value = text.trimmed().toInt(&isNumber, 10);
    return isNumber ? value : 0;
}

} // namespace

// Registers the page's template under IDD for this module, passing the Template function rather
// than a built template.
CWndOptInterface::CWndOptInterface(CWnd* parent) : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32"))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Interface");
    m_strDescription = QStringLiteral("Ustawienia powiadomień i inne ustawienia interface'u.");
}

// Works on a copy, so the caller's template stays unchanged, and replaces every "%name%": "%name%
// @ host" with the name "Ann" gives "Ann @ host", and a template without the marker comes back
// unchanged.
QString CWndOptInterface::MainWindowTitle(const QString& titleTemplate, const QString& profileName)
{
    return QString(titleTemplate).replace(QStringLiteral("%name%"), profileName);
}

// Fills all controls before applying the rules, because the rules read the check states just
// loaded. The preload fields default to 0 messages and 3 days.
void CWndOptInterface::OptionsLoad()
{
    for (const CheckSetting& check : kChecks)
        LoadCheck(QString::fromLatin1(check.key), check.defaultValue, check.id, this);
    for (const CheckSetting* check : {&kNoTaskbar, &kAlwaysOnTop})
        LoadCheck(QString::fromLatin1(check->key), check->defaultValue, check->id, this);
    LoadText(QStringLiteral("IF/MainWindowTitle"), kDefaultTitle, IDC_TITLE, this);
    SetControlText(this, IDC_PRELOAD_COUNT, QString::number(ReadIntSetting(QStringLiteral("Chat/PreloadCount"), 0)));
    SetControlText(this, IDC_PRELOAD_DAYS, QString::number(ReadIntSetting(QStringLiteral("Chat/PreloadDays"), 3)));
    ApplyTaskbarRule();
    ApplyBalloonRule();
}

// Saves the table first, then the title, because ApplyToMainWindow reads the title back from the
// store; the two window boxes are saved last and their returned states drive ApplyToMainWindow.
void CWndOptInterface::OptionsSave()
{
    for (const CheckSetting& check : kChecks)
        SaveCheck(QString::fromLatin1(check.key), check.id, this);
    SaveText(QStringLiteral("IF/MainWindowTitle"), IDC_TITLE, this);
    const bool noTaskbar = SaveCheck(QString::fromLatin1(kNoTaskbar.key), kNoTaskbar.id, this) != 0;
    const bool alwaysOnTop = SaveCheck(QString::fromLatin1(kAlwaysOnTop.key), kAlwaysOnTop.id, this) != 0;
    ApplyToMainWindow(noTaskbar, alwaysOnTop);
    // Without a settings store, the preload numbers are not written at all.
    if (g_pSettingsStore != nullptr) {
        g_pSettingsStore->SetInt(QStringLiteral("Chat/PreloadCount"), DecimalOf(ControlText(this, IDC_PRELOAD_COUNT)));
        g_pSettingsStore->SetInt(QStringLiteral("Chat/PreloadDays"), DecimalOf(ControlText(this, IDC_PRELOAD_DAYS)));
    }
}

// No taskbar button: a tool window; a window that is visible is hidden for the change and shown again without being
// activated. Always on top keeps place and size.
void CWndOptInterface::ApplyToMainWindow(bool noTaskbar, bool alwaysOnTop)
{
    const OptionsEnvironment& environment = GetOptionsEnvironment();
    // mainWindow is an optional callback: if it is missing or returns no window, nothing is
    // applied.
    QWidget* window = environment.mainWindow ? environment.mainWindow() : nullptr;
    if (window == nullptr)
        return;
    // Visibility and geometry are captured before the flags change, because changing window flags
    // can hide the widget and move it; the frame is restored afterwards.
    const bool visible = window->isVisible();
    const QRect frame = window->geometry();
    // Hides the window only if its native window already exists and it is visible.
    if (window->testAttribute(Qt::WA_WState_Created) && visible)
        window->hide();
    window->setWindowFlag(Qt::Tool, noTaskbar);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop);
    window->setGeometry(frame);
    if (visible) {
        // The attribute is on only for this one show, so showing the window again does not take
        // focus from the options dialog.
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // Reads the title template back from the store, falling back to the default when there is no
    // store or no saved value; without a profile manager the name is empty.
    QString titleTemplate = kDefaultTitle;
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetString(QStringLiteral("IF/MainWindowTitle"), kDefaultTitle, titleTemplate);
    window->setWindowTitle(
        MainWindowTitle(titleTemplate, g_pProfileManager != nullptr ? g_pProfileManager->GetProfileName() : QString()));
}

// The hide-on-minimize box can be changed only while the no-taskbar box is unchecked.
void CWndOptInterface::ApplyTaskbarRule()
{
    EnableDlgItem(*this, IDC_HIDE_MINIMIZED, IsDlgButtonChecked(*this, IDC_NO_TASKBAR) == 0);
}

// The balloon box can be changed only while the tray notice box is checked.
void CWndOptInterface::ApplyBalloonRule()
{
    EnableDlgItem(*this, IDC_NO_BALLOON, IsDlgButtonChecked(*this, IDC_TRAY_NOTICE) != 0);
}

// The three popup detail boxes are disabled while popups are switched off entirely.
void CWndOptInterface::ApplyPopupRule()
{
    const bool enable = IsDlgButtonChecked(*this, IDC_TN_DISABLE) == 0;
    for (const UINT id : {IDC_TN_NO_FULLSCREEN, IDC_TN_AVATAR, IDC_TN_DESC})
        EnableDlgItem(*this, id, enable);
}

// Only button clicks on the three boxes that have enable rules are handled here; every other
// command goes to the base page.
BOOL CWndOptInterface::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_TN_DISABLE:
            ApplyPopupRule();
            return TRUE;
        case IDC_NO_TASKBAR:
            ApplyTaskbarRule();
            return TRUE;
        case IDC_TRAY_NOTICE:
            ApplyBalloonRule();
            return TRUE;
        default:
            break;
        }
    }
    return CHostOptionsPage::OnCommand(wParam, lParam);
}
