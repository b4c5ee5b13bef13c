/*
 * Registers the demo's dialog templates and builds the list of option pages that the navigation
 * window shows. Each page template has a fixed width, its own height, the child style and an
 * optional callback that creates its controls; the window's template is registered beside them.
 * MakeDemoPages runs the registrations before returning any page, because each page is later
 * created from its template id. Each page carries a key, an optional parent key that nests it, an
 * order among its siblings and an icon drawn from the first letter of its caption.
 */
#include "DemoPages.h"
#include "TaskPanePage.h"

#include "TooltipPage.h"

#include "DemoButtonsPage.h"
#include "DemoIcons.h"
#include "DemoListsPage.h"

#include "XImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <type_traits>

namespace {

constexpr UINT kGeneralTemplate = 201;
constexpr UINT kLookTemplate = 202;
constexpr UINT kNetworkTemplate = 203;
constexpr UINT kProxyTemplate = 204;
constexpr UINT kPluginsTemplate = 205;
constexpr UINT kButtonsTemplate = 231;
constexpr UINT kListsTemplate = 232;
constexpr int kPageWidth = 440;

// Gives the handle of the module that holds this function; templates are registered under it.
HINSTANCE DemoModule()
{
    return ModuleFromAddress(reinterpret_cast<const void*>(&DemoModule));
}

// Every page gets the child style so it can sit inside the window. A null `controls` leaves
// control creation to the page class's own OnInitDialog, as the buttons and lists pages do.
void RegisterPage(UINT id, int height, std::function<void(CWnd&)> controls)
{
    DialogTemplate page;
    page.size = QSize(kPageWidth, height);
    page.style = WS_CHILD;
    page.fontFace = QStringLiteral("Verdana");
    page.fontPoints = 8;
    page.createControls = std::move(controls);
    RegisterDialogTemplate(DemoModule(), id, page);
}

// Precondition: `id` must name a checkable button already on the page, so this is called only
// after CreateTemplateControls.
void Check(CWnd& page, UINT id)
{
    qobject_cast<QAbstractButton*>(page.GetDlgItem(id))->setChecked(true);
}

void CreateGeneralPage(CWnd& page)
{
    using enum ControlClass;
    const TemplateControl lines[] = {
        {1001, CheckBox, QStringLiteral("Uruchamiaj razem z systemem"), QRect(10, 10, 300, 20)},
        {1002, CheckBox, QStringLiteral("Pokazuj okno po uruchomieniu"), QRect(10, 34, 300, 20)},
        {1003, CheckBox, QStringLiteral("Sprawdzaj aktualizacje"), QRect(10, 58, 300, 20)},
        {1004, Label, QStringLiteral("Profil:"), QRect(10, 96, 80, 20)},
    };
    CreateTemplateControls(page, lines);
    Check(page, 1002);
    Check(page, 1003);
    // The combo box is built by hand and given id 1005 with SetDlgCtrlID, so GetDlgItem finds it
    // just like the template's controls.
    auto* profile = new QComboBox(&page);
    profile->setGeometry(100, 94, 200, 24);
    CWnd::SetDlgCtrlID(profile, 1005);
    profile->addItems({QStringLiteral("Domowy"), QStringLiteral("Praca")});
}

// A page longer than the window, to scroll.
void CreateLookPage(CWnd& page)
{
    using enum ControlClass;
    const TemplateControl lines[] = {
        {1101, Label, QStringLiteral("Motyw:"), QRect(10, 12, 140, 20)},
        {1104, RadioButton, QStringLiteral("Klasyczny"), QRect(160, 10, 200, 20)},
        {1105, RadioButton, QStringLiteral("Ciemny"), QRect(160, 36, 200, 20)},
        {1106, Label, QStringLiteral("Kolor tła:"), QRect(10, 74, 140, 20)},
        {1107, LineEdit, QStringLiteral("#FFFFFF"), QRect(160, 72, 100, 24)},
        {1102, Label, QStringLiteral("Rozmiar czcionki:"), QRect(10, 116, 140, 20)},
    };
    CreateTemplateControls(page, lines);
    Check(page, 1104);
    auto* size = new QSpinBox(&page);
    size->setGeometry(160, 114, 60, 24);
    CWnd::SetDlgCtrlID(size, 1103);
    size->setValue(8);
    // Fourteen option rows 30 pixels apart: the last one starts at 150 + 13*30 = 540. The closing
    // label spans 590 to 610, which fits inside the page's registered height of 620.
    std::vector<TemplateControl> options;
    for (int row = 0; row < 14; ++row)
        options.push_back({UINT(1110 + row), CheckBox, QStringLiteral("Opcja wyglądu nr %1").arg(row + 1),
                           QRect(10, 150 + row * 30, 300, 20)});
    options.push_back({1199, Label, QStringLiteral("Koniec strony: przewiń kółkiem albo przeciągnij treść."),
                       QRect(10, 590, 420, 20)});
    CreateTemplateControls(page, options);
}

void RegisterTemplates()
{
    using enum ControlClass;
    // The window template has no control callback; OK and Cancel are added in
    // CDemoWindow::OnInitDialog.
    DialogTemplate window;
    window.size = QSize(600, 420);
    window.caption = QStringLiteral("Opcje");
    window.fontFace = QStringLiteral("Verdana");
    window.fontPoints = 8;
    RegisterDialogTemplate(DemoModule(), kDemoWindowTemplate, window);

    RegisterPage(kGeneralTemplate, 300, CreateGeneralPage);
    // At 620 pixels, the look page is taller than the 420-pixel window, which is what makes it
    // scroll.
    RegisterPage(kLookTemplate, 620, CreateLookPage);
    RegisterPage(kNetworkTemplate, 240, [](CWnd& page) {
        const TemplateControl lines[] = {
            {1201, Label, QStringLiteral("Port:"), QRect(10, 12, 100, 20)},
            {1202, LineEdit, QStringLiteral("443"), QRect(120, 10, 80, 24)},
            {1203, CheckBox, QStringLiteral("Szyfruj połączenie (SSL)"), QRect(10, 46, 300, 20)},
        };
        CreateTemplateControls(page, lines);
        Check(page, 1203);
    });
    RegisterPage(kProxyTemplate, 240, [](CWnd& page) {
        const TemplateControl lines[] = {
            {1301, CheckBox, QStringLiteral("Używaj serwera pośredniczącego"), QRect(10, 10, 300, 20)},
            {1302, Label, QStringLiteral("Adres:"), QRect(10, 44, 100, 20)},
            {1303, LineEdit, QStringLiteral("127.0.0.1"), QRect(120, 42, 200, 24)},
        };
        CreateTemplateControls(page, lines);
    });
    RegisterPage(kPluginsTemplate, 240, [](CWnd& page) {
        const TemplateControl lines[] = {
            {1401, Label, QStringLiteral("Brak zainstalowanych wtyczek."), QRect(10, 10, 300, 20)},
        };
        CreateTemplateControls(page, lines);
    });
    RegisterPage(kButtonsTemplate, 250, nullptr);
    RegisterPage(kListsTemplate, 300, nullptr);
}

// Navigation icons are 32 pixels square; the window makes 16-pixel copies of them for the tree
// nodes.
std::unique_ptr<CxImage> MakeIcon(const QColor& color, const QString& letter)
{
    return std::make_unique<CxImage>(DemoIcon(32, color, letter));
}

// The plain COptionsDialog is built with a template id and a parent, while the demo page classes
// take only the id, so the constructor call is chosen at compile time.
template <typename PageClass = COptionsDialog>
DemoPage Page(const QString& key, const QString& parentKey, const QString& caption, int order, UINT id,
              const QString& title, const QString& description, const QColor& color)
{
    std::unique_ptr<COptionsDialog> page;
    if constexpr (std::is_same_v<PageClass, COptionsDialog>)
        page = std::make_unique<COptionsDialog>(id, nullptr);
    else
        page = std::make_unique<PageClass>(id);
    page->m_strTitle = title;
    page->m_strDescription = description;
    // The icon letter is the first character of the caption, so an empty caption gives a plain
    // coloured square.
    return DemoPage{key, parentKey, caption, order, id, std::move(page), MakeIcon(color, caption.left(1))};
}

} // namespace

// Order counts only among siblings: proxy is 1 under network and lists is 1 under buttons, while
// the task pane, tooltip and buttons pages all have order 5 at the top level.
std::vector<DemoPage> MakeDemoPages()
{
    RegisterTemplates();
    std::vector<DemoPage> pages;
    pages.push_back(Page(QStringLiteral("general"), QString(), QStringLiteral("Ogólne"), 1, kGeneralTemplate,
                         QStringLiteral("Ogólne"), QStringLiteral("Podstawowe ustawienia programu."),
                         QColor(0x2D, 0x5E, 0x7C)));
    pages.push_back(Page(QStringLiteral("look"), QString(), QStringLiteral("Wygląd"), 2, kLookTemplate,
                         QStringLiteral("Wygląd"),
                         QStringLiteral("Motyw, czcionki i kolory okien. Ta strona jest wyższa niż okno, więc się "
                                        "przewija, a zbyt długi opis kończy się wielokropkiem."),
                         QColor(0x8A, 0x4F, 0xB0)));
    pages.push_back(Page(QStringLiteral("network"), QString(), QStringLiteral("Sieć"), 3, kNetworkTemplate,
                         QStringLiteral("Sieć"), QStringLiteral("Połączenia z serwerami."), QColor(0x2E, 0x8B, 0x57)));
    pages.push_back(Page(QStringLiteral("proxy"), QStringLiteral("network"), QStringLiteral("Serwer pośredniczący"), 1,
                         kProxyTemplate, QStringLiteral("Serwer pośredniczący"),
                         QStringLiteral("Połączenia przez serwer pośredniczący."), QColor(0x3C, 0x9D, 0x6A)));
    pages.push_back(Page(QStringLiteral("plugins"), QString(), QStringLiteral("Wtyczki"), 4, kPluginsTemplate,
                         QStringLiteral("Wtyczki"), QStringLiteral("Wtyczki programu i ich ustawienia."),
                         QColor(0xC0, 0x6A, 0x1E)));
    // These two factories register their own templates and resources before making their pages.
    pages.push_back(MakeTaskPanePage());
    pages.push_back(MakeTooltipPage());
    pages.push_back(Page<CDemoButtonsPage>(QStringLiteral("buttons"), QString(), QStringLiteral("Przyciski"), 5,
                                           kButtonsTemplate, QStringLiteral("Przyciski i pasek narzędzi"),
                                           QStringLiteral("Przyciski rysowane przez program, menu, pasek narzędzi."),
                                           QColor(0x1E, 0x7A, 0xC0)));
    // The parent key names the buttons entry pushed just above, which nests the lists page beneath
    // it.
    pages.push_back(Page<CDemoListsPage>(QStringLiteral("lists"), QStringLiteral("buttons"), QStringLiteral("Listy"), 1,
                                         kListsTemplate, QStringLiteral("Lista i splitter"),
                                         QStringLiteral("Lista z ikonami, wiersze zawijane, przeciągany pasek."),
                                         QColor(0x3C, 0x6D, 0xC8)));
    return pages;
}
