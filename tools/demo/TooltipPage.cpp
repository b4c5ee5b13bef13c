/*
 * Builds the tooltip demo page: one button per contact, each with a rich tip whose markup embeds
 * the contact's avatar by image handle and ends with a link. OnInitDialog draws the avatars, hands
 * them to the tooltip and attaches one tip to each button. PreTranslateMessage relays every
 * message to the tooltip. A click on a tip's link comes back as kLinkMessage, and the page then
 * shows the contact id. With the --show-tip argument, the first tip opens automatically when the
 * page is shown.
 */
#include "TooltipPage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr UINT kTooltipTemplate = 207;
constexpr UINT kLinkMessage = WM_USER + 1;
constexpr UINT kFirstContact = 1501;
constexpr UINT kLinkLabel = 1510;
constexpr int kAvatarSize = 64;
constexpr int kShowTipAfterMs = 200;

struct Contact
{
    const char* name;
    const char* id;
    const char* state;
    const char* stateColor;
    const char* description;
    const char* lastSeen;
    QColor avatar;
};

// Each contact's id also becomes the link's msg value, and that value is what OnLinkMessage
// prints.
const Contact kContacts[] = {
    {"Anna Nowak", "anna.nowak", "Dostępna", "#2E8B57", "Na spotkaniu do 15:00", "dziś, 12:40",
     QColor(0x8A, 0x4F, 0xB0)},
    {"Jan Kowalski", "jan.kowalski", "Zaraz wracam", "#D2691E", "Przerwa na kawę", "dziś, 11:05",
     QColor(0x2D, 0x5E, 0x7C)},
    {"Biuro Kraków", "biuro.krakow", "Niewidoczny", "#808080", "Pracujemy od 8 do 16", "wczoraj, 16:02",
     QColor(0xC0, 0x6A, 0x1E)},
};

HINSTANCE DemoModule()
{
    return ModuleFromAddress(reinterpret_cast<const void*>(&DemoModule));
}

// An avatar: a round picture in the contact's colour with the initials.
CxImage MakeAvatar(const QColor& color, const QString& name)
{
    QImage image(kAvatarSize, kAvatarSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, kAvatarSize);
    gradient.setColorAt(0, color.lighter(140));
    gradient.setColorAt(1, color);
    painter.setBrush(gradient);
    painter.setPen(QPen(color.darker(130), 2));
    painter.drawEllipse(QRectF(2, 2, kAvatarSize - 4, kAvatarSize - 4));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Initials are the first letter of each space-separated word, capped at two, so a three-word
    // name shows only the first two.
    const QStringList words = name.split(u' ');
    QString initials;
    for (const QString& word : words)
        initials += word.left(1);
    painter.drawText(image.rect(), Qt::AlignCenter, initials.left(2));
    return CxImage(image.convertToFormat(QImage::Format_ARGB32));
}

QString TipText(const Contact& contact, CUIToolTip::ImageHandle avatar)
{
    // The avatar handle fills %1. The six-argument call then fills %2 to %7 in order, so the id
    // (%3) appears both in the heading and as the link's msg value.
    return QStringLiteral("<table cellspacing=2><tr><td><ximage handle=%1 maxw=48 maxh=48></td>"
                          "<td><b>%2</b> (%3)<br><font color=%4>%5</font><br><i>%6</i></td></tr></table>"
                          "<hr color=#C8D2E0><br><font size=3 color=#7A7A7A>Ostatnio: %7</font><t>"
                          "<a msg=%3>Napisz wiadomość</a>")
        .arg(avatar)
        .arg(QString::fromUtf8(contact.name), QString::fromUtf8(contact.id), QString::fromUtf8(contact.stateColor),
             QString::fromUtf8(contact.state), QString::fromUtf8(contact.description),
             QString::fromUtf8(contact.lastSeen));
}

void RegisterTemplate()
{
    DialogTemplate page;
    page.size = QSize(440, 240);
    page.style = WS_CHILD;
    page.fontFace = QStringLiteral("Verdana");
    page.fontPoints = 8;
    page.controls.push_back({0, ControlClass::Label,
                             QStringLiteral("Najedź myszą na kontakt, aby zobaczyć jego podpowiedź."),
                             QRect(10, 10, 420, 20)});
    // Buttons get consecutive ids from kFirstContact and sit 36 pixels apart: the third starts at
    // 44 + 2*36 = 116 and ends at 144, above the link label at 160.
    for (int i = 0; i < static_cast<int>(std::size(kContacts)); ++i)
        page.controls.push_back({kFirstContact + static_cast<UINT>(i), ControlClass::PushButton,
                                 QString::fromUtf8(kContacts[i].name), QRect(10, 44 + i * 36, 200, 28)});
    page.controls.push_back({kLinkLabel, ControlClass::Label, {}, QRect(10, 160, 420, 20)});
    RegisterDialogTemplate(DemoModule(), kTooltipTemplate, page);
}

std::unique_ptr<CxImage> MakeIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3C, 0x6E, 0xB4));
    painter.drawRoundedRect(QRectF(1, 3, 30, 21), 6, 6);
    painter.drawPolygon(QPolygonF({QPointF(8, 23), QPointF(8, 30), QPointF(15, 23)}));
    painter.setBrush(Qt::white);
    for (int dot = 0; dot < 3; ++dot)
        painter.drawEllipse(QRectF(8 + dot * 7, 12, 3.5, 3.5));
    return std::make_unique<CxImage>(image);
}

} // namespace

CTooltipDemoPage::CTooltipDemoPage() : COptionsDialog(kTooltipTemplate, nullptr)
{
    OnMessage(kLinkMessage, [this](WPARAM wParam, LPARAM) { return OnLinkMessage(wParam); });
}

CTooltipDemoPage::~CTooltipDemoPage()
{
    m_tip.DestroyWindow();
}

BOOL CTooltipDemoPage::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    m_pLinkLabel = qobject_cast<QLabel*>(GetDlgItem(kLinkLabel));
    m_tip.Create(this, TRUE);
    m_tip.SetColorBk(RGB(255, 255, 255), RGB(244, 247, 252), RGB(222, 231, 245));
    m_tip.SetEffectBk(CUIDrawManager::EffectVGradient);
    m_tip.SetBorder(RGB(122, 142, 176), 1, 1);
    // The tip stays open while the mouse is on the button or on the tip itself, so the pointer can
    // reach the link; after 15 seconds it closes on its own.
    m_tip.SetBehaviour(TipBehaveKeepInTool | TipBehaveKeepOverTip);
    m_tip.SetDelayTime(TipDelayAutoPop, 15000);
    m_tip.SetCallbackHyperlink(this, kLinkMessage);
    // Reserving first stops the vector from reallocating, so the address passed to AddImage for
    // each avatar stays valid as later avatars are appended.
    m_avatars.reserve(std::size(kContacts));
    for (int i = 0; i < static_cast<int>(std::size(kContacts)); ++i) {
        m_avatars.push_back(MakeAvatar(kContacts[i].avatar, QString::fromUtf8(kContacts[i].name)));
        const CUIToolTip::ImageHandle avatar = m_tip.AddImage(&m_avatars.back());
        m_tip.AddTool(GetDlgItem(kFirstContact + static_cast<UINT>(i)), TipText(kContacts[i], avatar));
    }
    return TRUE;
}

BOOL CTooltipDemoPage::PreTranslateMessage(MSG* msg)
{
    // Every message reaches the tooltip before normal handling; this is how the tooltip sees mouse
    // moves over the contact buttons.
    m_tip.RelayEvent(msg);
    return COptionsDialog::PreTranslateMessage(msg);
}

void CTooltipDemoPage::OptionsShow()
{
    COptionsDialog::OptionsShow();
    if (QCoreApplication::arguments().contains(QStringLiteral("--show-tip")))
        QTimer::singleShot(kShowTipAfterMs, this, [this] { ShowFirstTip(); });
}

// Rests the mouse on the first contact: the tip shows without the initial delay.
void CTooltipDemoPage::ShowFirstTip()
{
    QWidget* contact = GetDlgItem(kFirstContact);
    if (contact == nullptr)
        return;
    const QPoint centre = contact->mapToGlobal(contact->rect().center());
    // The initial delay is not restored afterwards, so later hovers also open their tips at once.
    m_tip.SetDelayTime(TipDelayInitial, 0);
    QCursor::setPos(centre);
    MSG msg;
    // The synthetic move names the button as its window and carries the centre in screen
    // coordinates, the same way a real move reaches RelayEvent through PreTranslateMessage.
    msg.hwnd = contact;
    msg.message = WM_MOUSEMOVE;
    msg.pt = POINT{centre.x(), centre.y()};
    m_tip.RelayEvent(&msg);
}

LRESULT CTooltipDemoPage::OnLinkMessage(WPARAM wParam)
{
    // wParam is read as a null-terminated UTF-16 string holding the link's msg value, which is the
    // contact id.
    const QString contact = QString::fromUtf16(reinterpret_cast<const char16_t*>(wParam));
    if (m_pLinkLabel != nullptr)
        m_pLinkLabel->setText(QStringLiteral("Otwarto rozmowę z: %1").arg(contact));
    return 0;
}

DemoPage MakeTooltipPage()
{
    RegisterTemplate();
    auto page = std::make_unique<CTooltipDemoPage>();
    page->m_strTitle = QStringLiteral("Podpowiedzi");
    page->m_strDescription = QStringLiteral("Podpowiedzi kontaktów z awatarem, tabelą i odnośnikiem.");
    return DemoPage{QStringLiteral("tooltips"),
                    QString(),
                    QStringLiteral("Podpowiedzi"),
                    5,
                    kTooltipTemplate,
                    std::move(page),
                    MakeIcon()};
}
