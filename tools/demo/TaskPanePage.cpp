/*
 * Builds the task-pane page. Its field template, a menu whose popups become the pane's groups, and
 * a toolbar whose picture strip gives the links their icons are all registered as resources.
 * OnInitDialog makes the page the thread's main window, fills the pane from those resources, adds
 * three more groups and attaches auto-completion to the template's three line edits. Pane commands
 * reach OnCommand, which reports them in the status line. The first time the page is shown, it
 * types a letter into the address field after a short delay.
 */
#include "TaskPanePage.h"

#include "DirectUIItemEdit.h"
#include "DirectUIItemStatic.h"
#include "DirectUIItems.h"

#include "WinThread.h"
#include "XImage.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <memory>

namespace {

constexpr UINT kTemplate = 206;
constexpr UINT kMenu = 2061;
constexpr UINT kToolBar = 2062;
constexpr UINT kPaneId = 2101;
constexpr UINT kMailLabel = 2102;
constexpr UINT kMailField = 2103;
constexpr UINT kRecipientsLabel = 2104;
constexpr UINT kRecipientsField = 2105;
constexpr UINT kPathLabel = 2106;
constexpr UINT kPathField = 2107;
constexpr UINT kStatusLine = 2108;
constexpr UINT kSendMessage = 501;
constexpr UINT kSendFile = 502;
constexpr UINT kHistory = 503;
constexpr UINT kRemove = 504;
constexpr UINT kChangeDescription = 505;
constexpr UINT kClearDescription = 506;
constexpr UINT kFirstFriend = 601;
constexpr UINT kLastFriend = 603;
constexpr int kIconSize = 16;
constexpr int kFirstLetterDelayMs = 300;
constexpr int kPageWidth = 440;
constexpr int kPageHeight = 370;
constexpr int kPaneWidth = 230;
constexpr int kFieldsLeft = 245;
constexpr int kFieldsWidth = 190;

HINSTANCE DemoModule()
{
    return ModuleFromAddress(reinterpret_cast<const void*>(&DemoModule));
}

// A line of the fields' column, `top` pixels from the page's top.
TemplateControl Field(UINT id, ControlClass kind, const QString& text, int top, int height)
{
    return {id, kind, text, QRect(kFieldsLeft, top, kFieldsWidth, height)};
}

// The fields column sits right of the pane: the pane covers x 0 to 230, and the column starts at
// 245 and runs 190 wide, to 435 on the 440-pixel page.
void RegisterPageTemplate()
{
    DialogTemplate page;
    page.size = QSize(kPageWidth, kPageHeight);
    page.style = WS_CHILD;
    page.fontFace = QStringLiteral("Verdana");
    page.fontPoints = 8;
    page.controls = {
        Field(kMailLabel, ControlClass::Label, QStringLiteral("Adres e-mail:"), 4, 18),
        Field(kMailField, ControlClass::LineEdit, {}, 22, 24),
        Field(kRecipientsLabel, ControlClass::Label, QStringLiteral("Odbiorcy (po przecinku):"), 58, 18),
        Field(kRecipientsField, ControlClass::LineEdit, {}, 76, 24),
        Field(kPathLabel, ControlClass::Label, QStringLiteral("Plik lub folder:"), 112, 18),
        Field(kPathField, ControlClass::LineEdit, QDir::homePath(), 130, 24),
        Field(kStatusLine, ControlClass::Paragraph, QStringLiteral("Kliknij odnośnik w panelu."), 170, 40),
    };
    RegisterDialogTemplate(DemoModule(), kTemplate, page);
}

// The pane's menu: each popup a group, each entry up to the first separator a command link.
void RegisterPaneMenu()
{
    // In the contact group, the default-constructed entry is the separator, so the remove entry
    // comes after it.
    RegisterMenu(DemoModule(), kMenu,
                 {MenuTemplate{QStringLiteral("Kontakt"),
                               0,
                               {MenuTemplate{QStringLiteral("Wyślij wiadomość"), kSendMessage, {}},
                                MenuTemplate{QStringLiteral("Wyślij plik"), kSendFile, {}},
                                MenuTemplate{QStringLiteral("Historia rozmów"), kHistory, {}}, MenuTemplate{},
                                MenuTemplate{QStringLiteral("Usuń kontakt"), kRemove, {}}}},
                  MenuTemplate{QStringLiteral("Opis"),
                               0,
                               {MenuTemplate{QStringLiteral("Zmień opis"), kChangeDescription, {}},
                                MenuTemplate{QStringLiteral("Wyczyść opis"), kClearDescription, {}}}}});
}

// One picture per toolbar button; the first button lends no icon, so its picture stays empty.
void DrawIcon(QPainter& painter, int index, const QColor& colour)
{
    // Each picture has its own 16-pixel cell in the strip, inset by 1.5 so the 1-pixel pen stays
    // inside it: index 2 spans x 33.5 to 46.5. Odd indices draw circles, even ones rounded
    // squares.
    const QRectF cell(index * kIconSize + 1.5, 1.5, kIconSize - 3, kIconSize - 3);
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour);
    if (index % 2 == 1)
        painter.drawEllipse(cell);
    else
        painter.drawRoundedRect(cell, 3, 3);
}

void RegisterToolBarPictures(const QTemporaryDir& folder)
{
    // There is one 16-pixel cell per id, so six ids make a 96×16 strip; colour i−1 goes to cell i.
    const std::vector<UINT> buttons{0, kSendMessage, kSendFile, kHistory, kChangeDescription, kClearDescription};
    const QColor colours[] = {QColor(0x2D, 0x8C, 0x3C), QColor(0x2D, 0x5E, 0xC0), QColor(0xC0, 0x6A, 0x1E),
                              QColor(0x8A, 0x4F, 0xB0), QColor(0xB0, 0x30, 0x30)};
    QImage strip(kIconSize * static_cast<int>(buttons.size()), kIconSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 1; i < static_cast<int>(buttons.size()); ++i)
        DrawIcon(painter, i, colours[i - 1]);
    // The painter is ended before the save, so the file holds everything that was drawn.
    painter.end();
    const QString path = folder.filePath(QStringLiteral("toolbar.png"));
    strip.save(path);
    RegisterToolBar(DemoModule(), kToolBar, ToolBarTemplate{QSize(kIconSize, kIconSize), buttons});
    // The button layout and its bitmap file share the id kToolBar, which the pane's
    // SetToolbarImages call is given.
    RegisterResource(DemoModule(), RT_BITMAP, kToolBar, path);
}

std::unique_ptr<CxImage> PageIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1E, 0x7A, 0x9C));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    painter.setBrush(Qt::white);
    for (int row = 0; row < 3; ++row)
        painter.drawRect(QRectF(8, 8 + row * 6, row == 0 ? 16 : 12, 3));
    return std::make_unique<CxImage>(image);
}

} // namespace

CTaskPanePage::CTaskPanePage() : COptionsDialog(kTemplate, nullptr) {}

CTaskPanePage::~CTaskPanePage() = default;

BOOL CTaskPanePage::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    // The page stands in for the program's main window, to which command links post their commands.
    AfxGetThread()->SetMainWnd(this);
    // OnCommand writes every report through this pointer, so it is fetched before the pane exists
    // to send commands.
    m_pStatus = static_cast<QLabel*>(GetDlgItem(kStatusLine));
    // The pane covers the left strip of the page at full height.
    m_wndPane.Create(CRect(0, 0, kPaneWidth, kPageHeight), this, kPaneId);
    FillPane();

    m_wndMail.SubclassDlgItem(kMailField, this);
    m_wndMail.SetMode(CACEdit::kModeStandard);
    m_wndMail.AddSearchStrings({QStringLiteral("ania.nowak@example.org"), QStringLiteral("adam@example.org"),
                                QStringLiteral("agnieszka.wrona@example.org"), QStringLiteral("aleksander@example.org"),
                                QStringLiteral("bartek@example.org"), QStringLiteral("celina@example.org")});
    m_wndRecipients.SubclassDlgItem(kRecipientsField, this);
    // With a separator set, completion works on each comma-separated word rather than on the whole
    // text.
    m_wndRecipients.SetSeparator(QStringLiteral(", "));
    m_wndRecipients.AddSearchStrings({QStringLiteral("Ania"), QStringLiteral("Adam"), QStringLiteral("Bartek"),
                                      QStringLiteral("Celina"), QStringLiteral("Cezary")});
    m_wndPath.SubclassDlgItem(kPathField, this);
    // The template fills this field with the home folder, which gives file-system completion a
    // place to start.
    m_wndPath.SetMode(CACEdit::kModeFileSystem);
    return TRUE;
}

void CTaskPanePage::FillPane()
{
    // The menu and toolbar must be registered before InitFromMenu and SetToolbarImages look them
    // up by id.
    RegisterPaneMenu();
    // If the temporary folder could not be made, no picture file is written and the toolbar
    // resource is never registered.
    if (m_pictures.isValid())
        RegisterToolBarPictures(m_pictures);
    m_wndPane.InitFromMenu(kMenu);
    m_wndPane.SetToolbarImages(kToolBar, 0xFFFFFFFF, ILC_COLOR32, 0, kIconSize);
    m_wndPane.EnableItem(kHistory, FALSE);

    const int about = m_wndPane.AddGroup(QStringLiteral("Informacje"));
    m_wndPane.AddItem(about, new CDirectUIItemStatic(QStringLiteral("Jan Kowalski\nostatnio: dziś, 12:40")));
    const int note = m_wndPane.AddGroup(QStringLiteral("Notatka"));
    m_wndPane.AddItem(note, new CDirectUIItemEdit(QStringLiteral("Najedź, aby pisać"), &m_wndPane));
    const int friends = m_wndPane.AddGroup(QStringLiteral("Znajomi"));
    // The three links take consecutive ids from kFirstFriend to kLastFriend, which is the range
    // OnCommand treats as friend clicks.
    auto* row = new CDirectUIItems;
    row->AddItem(QStringLiteral("Ania"), kFirstFriend, QStringLiteral("ania.nowak@example.org"), 0);
    row->AddItem(QStringLiteral("Bartek"), kFirstFriend + 1, QStringLiteral("bartek@example.org"), 0);
    row->AddItem(QStringLiteral("Celina"), kLastFriend, QStringLiteral("celina@example.org"), 0);
    m_wndPane.AddItem(friends, row);
    m_wndPane.ExpandGroup(1, FALSE);
}

void CTaskPanePage::OptionsShow()
{
    COptionsDialog::OptionsShow();
    // The base handler runs on every showing, but the first-letter timer is set only once.
    if (m_bShown)
        return;
    m_bShown = true;
    // A first letter in the address field opens its list, to show the completion at once. It comes once the window
    // is active: the application's activation changing closes the list.
    QTimer::singleShot(kFirstLetterDelayMs, this, [this] {
        m_wndMail.SetFocus();
        m_wndMail.SetWindowText(QStringLiteral("a"));
    });
}

BOOL CTaskPanePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = static_cast<UINT>(wParam);
    if (id >= kFirstFriend && id <= kLastFriend) {
        // For friend commands, lParam carries a heap QString holding the address. The unique_ptr
        // frees it after use, and a zero lParam shows an empty address.
        const std::unique_ptr<QString> address(reinterpret_cast<QString*>(lParam));
        m_pStatus->setText(QStringLiteral("Wybrano znajomego: %1").arg(address ? *address : QString()));
        return TRUE;
    }
    // Pane commands 501 to 506 are reported by number; any other id goes to the base class.
    if (id >= kSendMessage && id <= kClearDescription) {
        m_pStatus->setText(QStringLiteral("Polecenie %1 z panelu zadań.").arg(id));
        return TRUE;
    }
    return COptionsDialog::OnCommand(wParam, lParam);
}

DemoPage MakeTaskPanePage()
{
    // The template is registered before the page object exists, so the window can later create the
    // page from kTemplate.
    RegisterPageTemplate();
    auto page = std::make_unique<CTaskPanePage>();
    page->m_strTitle = QStringLiteral("Panel zadań");
    page->m_strDescription = QStringLiteral("Grupy odnośników z panelu zadań i pola, które podpowiadają tekst.");
    return DemoPage{QStringLiteral("taskpane"),
                    QString(),
                    QStringLiteral("Panel zadań"),
                    5,
                    kTemplate,
                    std::move(page),
                    PageIcon()};
}
