/*
 * Draws and drives a status panel. A header bar holds a status button on the left and a
 * description bar showing the profile name (and, when collapsed, the current description). When
 * expanded, it adds the avatar, a character counter and a description edit box. Mouse handlers
 * keep hover and pressed flags per area and repaint. A release over the area that was pressed
 * either toggles the expanded state or opens the status menu through m_menuOpener. Enter in the
 * box sends its text to every account through the protocol manager. The edit box is created only
 * by SetFont.
 */
#include "StatusCtrl.h"

#include "Color.h"
#include "ContactListDrawing.h"
#include "GraphManager.h"
#include "IconSet.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "ResourceException.h"
#include "zaq/zaqProtocol.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// These are layout values in client pixels. The header runs from kMargin down to kBarBottom and is
// split at kButtonRight between the button and the bar. The edit frame starts at (kEditLeft,
// kEditTop) and stops kTextRightMargin short of the right and bottom edges.
constexpr int kMargin = 4;
constexpr int kBarBottom = 28;
constexpr int kButtonRight = 45;
constexpr QPoint kMenuPoint(4, 28);
constexpr QPoint kStatusIcon(9, 8);
constexpr int kNameLeft = 50;
constexpr int kTextRightMargin = 8;
// Only this many leading pairs of the icon set's status map are searched, so a status listed only
// after them draws no icon.
constexpr int kStatusPairsSearched = 7;
// This frame surrounds the 46x46 avatar rectangle drawn at (11, 37).
constexpr QRect kAvatarFrame(QPoint(10, 36), QPoint(58, 84));
constexpr QRect kAvatar(11, 37, 46, 46);
constexpr QRect kCounter(QPoint(8, 85), QPoint(59, 106));
constexpr int kEditLeft = 64;
constexpr int kEditTop = 36;
constexpr int kFrameRounding = 5;
// This is Qt's numeric value for a bold weight.
constexpr int kBoldWeight = 700;

// Converts a COLORREF to an opaque QColor channel by channel.
QColor WindowColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Turns exclusive right and bottom edges into QRect's inclusive corner: FromEdges(4, 4, 45, 28)
// covers x 4..44 and y 4..27, i.e. 41x24.
QRect FromEdges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Every shape starts at (kMargin, kMargin); only its right and bottom edges vary.
void FillShape(QPainter& painter, const ContactColorSet& set, int right, int bottom)
{
    FillRoundRectGradient(painter, kMargin, kMargin, right, bottom, set.rounding, set.start, set.end, set.border,
                          set.pen, set.vertical != 0);
}

void DrawRoundFrame(QPainter& painter, const QRect& rect, COLORREF pen, const QBrush& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(WindowColor(pen));
    painter.setBrush(fill);
    // The half-pixel inset puts the antialiased one-pixel pen on pixel centres inside the
    // rectangle.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kFrameRounding, kFrameRounding);
    painter.restore();
}

// Empty when there is no protocol manager.
QString CurrentDescription()
{
    return g_pProtocolManager != nullptr ? g_pProtocolManager->GetCurrentDescription() : QString();
}

} // namespace

QString CollapsedDescriptionText(const QFontMetrics& metrics, const QString& description, int width)
{
    // For example, "Away\r\nnow" becomes " - Away now" before it is elided at the right to fit
    // `width`.
    const QString line = QStringLiteral(" - ") + QString(description).replace(u'\n', u' ').remove(u'\r');
    return metrics.elidedText(line, Qt::ElideRight, width);
}

const QString CStatusCtrl::kWindowClass = QStringLiteral("22CE91C3-9FD2-4a71-BD10-64C1F9474760");

CStatusCtrl::CStatusCtrl()
{
    // The window class is registered only once; if registration fails, construction throws.
    if (!IsWindowClassRegistered(kWindowClass) &&
        !RegisterWindowClass(kWindowClass, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)))
        AfxThrowResourceException();
}

CStatusCtrl::~CStatusCtrl() = default;

BOOL CStatusCtrl::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(kWindowClass, QString(), WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    // Mouse tracking makes moves arrive with no button held, which the hover flags depend on.
    setMouseTracking(true);
    return TRUE;
}

void CStatusCtrl::LoadTheme()
{
    // Without a profile manager, both folders are passed as empty.
    m_theme.Load(g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString(),
                 g_pProfileManager != nullptr ? g_pProfileManager->GetProgramDir() : QString());
    Invalidate();
}

// The height follows the point size (point size x pixels per inch / 72), as a QFont's point size does.
void CStatusCtrl::SetFont(const QString& face, int pointSize)
{
    m_fontNormal = QFont(face);
    // A size of 0 or less becomes 1.
    m_fontNormal.setPointSize(std::max(pointSize, 1));
    m_fontBold = m_fontNormal;
    m_fontBold.setWeight(static_cast<QFont::Weight>(kBoldWeight));
    // The edit box is made on the first call only; later calls change only the painted fonts.
    if (m_pEdit == nullptr)
        CreateEdit();
    Invalidate();
}

void CStatusCtrl::CreateEdit()
{
    m_pEdit = new QPlainTextEdit(this);
    SetDlgCtrlID(m_pEdit, kDescriptionEdit);
    m_pEdit->setFrameShape(QFrame::NoFrame);
    m_pEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (GetParent() != nullptr)
        m_pEdit->setFont(GetParent()->font());
    m_pEdit->installEventFilter(this);
    m_pEdit->hide();
    // Every change is trimmed to the limit and then repainted, so the counter follows the text.
    QObject::connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] {
        KeepWithinLimit();
        Invalidate();
    });
    PlaceEdit();
}

// The box holds at most the limit: what a paste or a typed key brings beyond it is cut.
void CStatusCtrl::KeepWithinLimit()
{
    const QString text = m_pEdit->toPlainText();
    if (text.size() <= kDescriptionLimit)
        return;
    // The blocker keeps setPlainText from re-entering this handler. setPlainText resets the
    // cursor, so it is moved back to the end.
    const QSignalBlocker blocker(m_pEdit);
    m_pEdit->setPlainText(text.left(kDescriptionLimit));
    m_pEdit->moveCursor(QTextCursor::End);
}

void CStatusCtrl::ToggleExpanded()
{
    m_bCollapsed = !m_bCollapsed;
    // The panel switches between two fixed heights. Opening refills the box from the current
    // description, so text that was never sent is dropped.
    MoveWindow(x(), y(), width(), m_bCollapsed ? kCollapsedHeight : kExpandedHeight);
    if (!m_bCollapsed && m_pEdit != nullptr)
        m_pEdit->setPlainText(CurrentDescription());
    if (CWnd* parent = GetParent()) {
        CRect client;
        parent->GetClientRect(&client);
        // The parent gets a WM_SIZE with its own client size, so it lays out its children again
        // around the new height.
        parent->SendMessage(WM_SIZE, SIZE_RESTORED,
                            MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
    }
    Invalidate();
}

void CStatusCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    PlaceEdit();
}

void CStatusCtrl::PlaceEdit()
{
    if (m_pEdit == nullptr)
        return;
    if (m_bCollapsed) {
        m_pEdit->hide();
        return;
    }
    // The box sits kMargin inside the white frame that PaintExpanded draws at the same edges.
    m_pEdit->setGeometry(FromEdges(kEditLeft, kEditTop, width() - kTextRightMargin, height() - kTextRightMargin)
                             .adjusted(kMargin, kMargin, -kMargin, -kMargin));
    m_pEdit->show();
}

QRect CStatusCtrl::StatusButtonRect() const
{
    return FromEdges(kMargin, kMargin, kButtonRight, kBarBottom);
}

QRect CStatusCtrl::DescriptionBarRect() const
{
    return FromEdges(kButtonRight, kMargin, width() - kMargin, kBarBottom);
}

// ---- input ----

void CStatusCtrl::OnMouseMove(UINT, CPoint point)
{
    const QPoint at(point.x, point.y);
    // Each flag changes only when the pointer crosses an area's edge, so repaints happen on
    // entering or leaving. Leaving also clears the pressed flag, so a release outside that area is
    // not a click.
    if (DescriptionBarRect().contains(at)) {
        if (!m_bHoverBar) {
            m_bHoverBar = true;
            Invalidate();
        }
    } else if (m_bHoverBar) {
        m_bHoverBar = false;
        m_bPressedBar = false;
        Invalidate();
        return;
    }
    if (StatusButtonRect().contains(at)) {
        if (!m_bHoverButton) {
            m_bHoverButton = true;
            Invalidate();
        }
    } else if (m_bHoverButton) {
        m_bHoverButton = false;
        m_bPressedButton = false;
        Invalidate();
    }
}

void CStatusCtrl::OnMouseLeave()
{
    // Leaving the window clears every hover and pressed flag.
    m_bHoverBar = m_bHoverButton = m_bPressedBar = m_bPressedButton = false;
    Invalidate();
}

void CStatusCtrl::OnLButtonDown(UINT, CPoint point)
{
    const QPoint at(point.x, point.y);
    // The button ends at x 44 and the bar starts at x 45, so a press sets at most one of these two
    // flags.
    m_bPressedButton = StatusButtonRect().contains(at);
    m_bPressedBar = DescriptionBarRect().contains(at);
    Invalidate();
}

// A click counts where the button went down and came up in the same area.
void CStatusCtrl::OnLButtonUp(UINT, CPoint point)
{
    const QPoint at(point.x, point.y);
    const bool bar = m_bPressedBar && DescriptionBarRect().contains(at);
    const bool button = m_bPressedButton && StatusButtonRect().contains(at);
    m_bPressedBar = m_bPressedButton = false;
    m_bHoverButton = false;
    Invalidate();
    // The bar takes precedence. The menu opens at kMenuPoint, just below the button, mapped to
    // screen coordinates.
    if (bar)
        ToggleExpanded();
    else if (button && m_menuOpener)
        m_menuOpener(mapToGlobal(kMenuPoint));
    // This runs after every release, whether or not it was a click.
    FocusAfterClick();
}

void CStatusCtrl::FocusAfterClick()
{
    // When collapsed, focus goes to m_pCollapsedFocus if one is set. When expanded, the whole text
    // is selected so that typing replaces it.
    if (m_bCollapsed) {
        if (m_pCollapsedFocus != nullptr)
            m_pCollapsedFocus->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (m_pEdit == nullptr)
        return;
    m_pEdit->setFocus(Qt::MouseFocusReason);
    m_pEdit->selectAll();
    m_pEdit->ensureCursorVisible();
}

bool CStatusCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Only the edit box's key presses and releases are intercepted; a true answer swallows the
    // key.
    if (watched == m_pEdit && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return OnEditKey(static_cast<QKeyEvent*>(event));
    return CWnd::eventFilter(watched, event);
}

// Enter sends the text (Shift keeps the box open); Ctrl+Enter is the box's own. Ctrl+A selects everything when the
// key comes up.
bool CStatusCtrl::OnEditKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool release = event->type() == QEvent::KeyRelease;
    if (enter && !ctrl) {
        // Enter acts only on release, and its press is swallowed too, so no line break reaches the
        // box. Auto-repeated releases are ignored, so holding Enter sends once.
        if (release && !event->isAutoRepeat()) {
            SendDescription();
            if (!event->modifiers().testFlag(Qt::ShiftModifier))
                ToggleExpanded();
        }
        return true;
    }
    if (event->key() == Qt::Key_A && ctrl) {
        // Both the press and the release are swallowed; the selection happens on the release.
        if (release) {
            m_pEdit->selectAll();
            m_pEdit->ensureCursorVisible();
        }
        return true;
    }
    return false;
}

void CStatusCtrl::SendDescription()
{
    if (g_pProtocolManager != nullptr)
        g_pProtocolManager->SetStatusAll(-1, m_pEdit->toPlainText(), zaqStatusFromControl);
}

// ---- painting ----

BOOL CStatusCtrl::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased without drawing; OnPaint covers the whole client area.
    return TRUE;
}

void CStatusCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CMemDC memory(&dc, &client);
    // Nothing is drawn when the memory DC yields no painter.
    if (QPainter* painter = memory.Painter())
        Paint(*painter);
}

void CStatusCtrl::Paint(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.save();
    QLinearGradient background(0, 0, 0, h);
    background.setColorAt(0, WindowColor(m_theme.crBackStart));
    background.setColorAt(1, WindowColor(m_theme.crBackEnd));
    painter.fillRect(QRect(0, 0, w, h), background);

    // Layers are drawn back to front: the gradient, the main panel when expanded, the bar, the
    // button, the icon, the texts, then the expanded parts.
    if (!m_bCollapsed)
        FillShape(painter, m_theme.main.normal, w - kMargin, h - kMargin);
    const ContactColorSet& bar = m_theme.expander.Pick(m_bHoverBar, m_bPressedBar);
    FillShape(painter, bar, w - kMargin, kBarBottom);
    // The button is filled after the bar, so it covers the bar's left end.
    FillShape(painter, m_theme.dropDown.Pick(m_bHoverButton, m_bPressedButton), kButtonRight, kBarBottom);
    PaintStatusIcon(painter);
    PaintTexts(painter, bar);
    if (!m_bCollapsed)
        PaintExpanded(painter);
    painter.restore();
}

void CStatusCtrl::PaintStatusIcon(QPainter& painter) const
{
    if (g_pGraphManager == nullptr || g_pProtocolManager == nullptr)
        return;
    const CIconSet* set = g_pGraphManager->FindIconSet(QStringLiteral("ZAQ/Icon"));
    if (set == nullptr)
        return;
    const int32_t status = g_pProtocolManager->GetOverallStatus();
    // The search covers min(pair count, 7) pairs.
    const size_t searched = std::min<size_t>(set->statusMap.size(), kStatusPairsSearched);
    for (size_t pair = 0; pair < searched; ++pair) {
        const auto [code, index] = set->statusMap[pair];
        if (code != status)
            continue;
        // A matching pair whose index is out of range or null stops the search without drawing.
        if (index >= 0 && static_cast<size_t>(index) < set->statusImages.size() && set->statusImages[index] != nullptr)
            painter.drawImage(kStatusIcon, set->statusImages[static_cast<size_t>(index)]->image.Image());
        return;
    }
}

void CStatusCtrl::PaintTexts(QPainter& painter, const ContactColorSet& bar) const
{
    // The name area runs from x 50 to width - 8 within the bar's height.
    const QRect area = FromEdges(kNameLeft, kMargin, width() - kTextRightMargin, kBarBottom);
    const QString name = g_pProfileManager != nullptr ? g_pProfileManager->GetProfileName() : QString();
    painter.setFont(m_fontBold);
    painter.setPen(WindowColor(bar.text));
    const QString shownName = painter.fontMetrics().elidedText(name, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName);
    const QString description = CurrentDescription();
    // The description follows the name only when collapsed and non-empty.
    if (!m_bCollapsed || description.isEmpty())
        return;
    const int nameWidth = painter.fontMetrics().horizontalAdvance(shownName);
    // For example, at width 200 the area covers x 50..191 (142 px); a 60 px name leaves a rest
    // starting at x 110 with 82 px.
    const QRect rest = area.adjusted(nameWidth, 0, 0, 0);
    if (rest.width() <= 0)
        return;
    painter.setFont(m_fontNormal);
    painter.setPen(WindowColor(bar.descriptionText));
    painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     CollapsedDescriptionText(painter.fontMetrics(), description, rest.width()));
}

void CStatusCtrl::PaintExpanded(QPainter& painter) const
{
    const QImage* avatar = g_pProfileManager != nullptr ? &g_pProfileManager->GetCurrentProfile().avatar : nullptr;
    // The avatar is scaled smoothly into the 46x46 rectangle, and its frame is drawn only when
    // there is an avatar.
    if (avatar != nullptr && !avatar->isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(kAvatar, *avatar);
        painter.restore();
        DrawRoundFrame(painter, kAvatarFrame, m_theme.crAvaBorder, Qt::NoBrush);
    }
    // The counter shows the box's character count, or 0 when there is no box.
    const int count = m_pEdit != nullptr ? static_cast<int>(m_pEdit->toPlainText().size()) : 0;
    painter.setFont(m_fontNormal);
    painter.setPen(Qt::black);
    painter.drawText(kCounter, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(count));
    // The white rounded frame is painted beneath the edit box, which is placed kMargin inside it.
    DrawRoundFrame(painter, FromEdges(kEditLeft, kEditTop, width() - kTextRightMargin, height() - kTextRightMargin),
                   m_theme.crTextBorder, Qt::white);
}
