// The tool-tip window: settings, the show and hide state machine with its timers, the display notification,
// placement and painting.
#include "UIToolTip.h"

#include "UIToolTipGeometry.h"

#include "PaintDC.h"
#include "ResourceException.h"
#include "System.h"
#include "XImage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

// Saving the bits under the window and its drop shadow are the window system's business on X11.
constexpr UINT kClassStyle = 0;
// Transparency change per fade timer tick, in percentage points: going from 100 to 0 takes five
// ticks.
constexpr int kFadeStep = 20;
// Transparency runs from 0 to 100. OnRedrawTooltip paints at opacity (100 - transparency) / 100.
constexpr int kOpaque = 0;
constexpr int kInvisible = 100;
// How much of the begin colour tints the shade effects of the background.
constexpr int kBackgroundColouring = 5;
// Period of the animation timer that Create starts.
constexpr UINT kAnimationPeriodMs = 100;

// Default size tables, indexed by the size indices that SetSize and GetSize check; SetDefaultSizes
// copies one of them whole.
constexpr TipSizes kBalloonSizes{16, 16, 12, 12, 12, 16, 16, 0, 0};
constexpr TipSizes kPlainSizes{0, 0, 3, 1, 0, 0, 0, 0, 0};

// Keeps a transparency within 0 to 100: -5 becomes 0 and 130 becomes 100.
int ClampPercent(int transparency)
{
    return std::clamp(transparency, kOpaque, kInvisible);
}

} // namespace

const QString CUIToolTip::kClassName = QStringLiteral("{57B03755-5AE1-46f5-B00C-D1E1653E3912}");

// Starts with all three background colours set to the system's info background and a 1 by 1 border
// in the info text colour. It throws a resource exception when the window class can neither be
// found nor registered.
CUIToolTip::CUIToolTip()
    : m_crBegin(GetSysColor(COLOR_INFOBK)), m_crMid(m_crBegin), m_crEnd(m_crBegin),
      m_pBorderBrush(std::make_unique<CBrush>(GetSysColor(COLOR_INFOTEXT))), m_nBorderWidth(1), m_nBorderHeight(1)
{
    SetDefaultSizes(TRUE);
    if (!IsWindowClassRegistered(kClassName) &&
        !RegisterWindowClass(kClassName, kClassStyle, LoadCursor(nullptr, IDC_ARROW)))
        AfxThrowResourceException();
    OnMessage(WM_TIP_REPAINT, [this](WPARAM, LPARAM) { return OnRepaintWindow(); });
    OnMessage(WM_ACTIVATEAPP, [this](WPARAM active, LPARAM) {
        OnActivateApp(active != 0);
        return 0;
    });
    // Qt application state changes reach OnActivateApp as WM_ACTIVATEAPP sent to this window, but
    // only once the window exists; losing activation pops the tip.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_hWnd != nullptr)
            SendMessage(WM_ACTIVATEAPP, state == Qt::ApplicationActive ? TRUE : FALSE, 0);
    });
}

// Drops the region, bitmap, tool records and border brush.
CUIToolTip::~CUIToolTip()
{
    FreeResources();
    RemoveAllTools();
    HideBorder();
}

BOOL CUIToolTip::Create(CWnd* owner, BOOL balloon)
{
    // No Qt parent: the owner does not own this object, which its declarer destroys.
    if (!CWnd::Create(kClassName, QString(), WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0))
        return FALSE;
    // A focus-less top-most tool window. The translucent background lets the alpha that
    // OnRedrawTooltip writes show through.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_pOwner = owner;
    // Calling Create again drops the link to the previous owner, so only the current owner's
    // destruction destroys the window.
    QObject::disconnect(m_ownerDestroyed);
    if (owner != nullptr)
        m_ownerDestroyed = QObject::connect(owner, &QObject::destroyed, this, [this] { DestroyWindow(); });
    // Resets every size, overriding SetSize calls made before Create.
    SetDefaultSizes(balloon);
    m_drawer.SetCallbackRepaint(this);
    SetDelayTime(TipDelayAnimation, kAnimationPeriodMs);
    raise();
    return TRUE;
}

// Answers FALSE for a window never created. Pop first stops all timers and hides the tip, then the
// animation timer is stopped too.
BOOL CUIToolTip::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    Pop();
    KillTimer(TipTimerAnimate);
    return CWnd::DestroyWindow();
}

// Every pre-translated message goes through RelayEvent before normal handling.
BOOL CUIToolTip::PreTranslateMessage(MSG* msg)
{
    RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

QString CUIToolTip::EscapeText(const QString& text)
{
    return text.toHtmlEscaped();
}

QString CUIToolTip::GetVersionC()
{
    return QStringLiteral("2.2 beta");
}

int CUIToolTip::GetVersionI()
{
    return 0x22;
}

void CUIToolTip::SetColorBk(COLORREF begin, COLORREF middle, COLORREF end)
{
    m_crBegin = begin;
    m_crMid = middle;
    m_crEnd = end;
}

void CUIToolTip::SetColorBk(COLORREF begin, COLORREF end)
{
    SetColorBk(begin, begin, end);
}

void CUIToolTip::SetColorBk(COLORREF color)
{
    SetColorBk(color, color, color);
}

void CUIToolTip::SetEffectBk(UINT effect, BYTE granularity)
{
    m_nEffect = effect;
    m_nGranularity = granularity;
}

// Any previous brush is released first, so a null brush or a zero width or height leaves the tip
// without a border.
void CUIToolTip::SetBorder(std::unique_ptr<CBrush> brush, int width, int height)
{
    HideBorder();
    if (brush == nullptr || width == 0 || height == 0)
        return;
    m_pBorderBrush = std::move(brush);
    m_nBorderWidth = width;
    m_nBorderHeight = height;
}

void CUIToolTip::SetBorder(COLORREF color, int width, int height)
{
    SetBorder(std::make_unique<CBrush>(color), width, height);
}

void CUIToolTip::HideBorder()
{
    m_pBorderBrush.reset();
    m_nBorderWidth = 0;
    m_nBorderHeight = 0;
}

void CUIToolTip::SetTransparency(BYTE transparency)
{
    // Values above 100 keep the previous setting: 150 changes nothing.
    if (transparency <= kInvisible)
        m_nTransparencyBk = transparency;
}

// Unknown types are ignored. The animation period is not stored, only used to restart or stop its
// timer.
void CUIToolTip::SetDelayTime(DWORD type, UINT time)
{
    switch (type) {
    case TipDelayAutoPop:
        m_nDelayAutoPop = time;
        break;
    case TipDelayInitial:
        m_nDelayInitial = time;
        break;
    case TipDelayFadeIn:
        m_nDelayFadeIn = time;
        break;
    case TipDelayFadeOut:
        m_nDelayFadeOut = time;
        break;
    case TipDelayAnimation:
        if (time != 0)
            SetTimer(TipTimerAnimate, time);
        else
            KillTimer(TipTimerAnimate);
        break;
    default:
        break;
    }
}

UINT CUIToolTip::GetDelayTime(DWORD type) const
{
    switch (type) {
    case TipDelayAutoPop:
        return m_nDelayAutoPop;
    case TipDelayInitial:
        return m_nDelayInitial;
    case TipDelayFadeIn:
        return m_nDelayFadeIn;
    case TipDelayFadeOut:
        return m_nDelayFadeOut;
    default:
        return 0;
    }
}

// Out-of-range indices are ignored here and read as 0 in GetSize.
void CUIToolTip::SetSize(int index, int value)
{
    if (index >= 0 && index < TipSizeCount)
        m_nSizes[static_cast<size_t>(index)] = value;
}

int CUIToolTip::GetSize(int index) const
{
    return index >= 0 && index < TipSizeCount ? m_nSizes[static_cast<size_t>(index)] : 0;
}

void CUIToolTip::SetDefaultSizes(BOOL balloon)
{
    m_nSizes = balloon ? kBalloonSizes : kPlainSizes;
}

void CUIToolTip::SetMaxTipWidth(int width)
{
    m_drawer.SetMaxWidth(width);
}

void CUIToolTip::SetNotify(HWND window)
{
    m_hNotify = window;
}

void CUIToolTip::SetNotify(BOOL notify)
{
    // Takes the owner as it is now: if the owner is already gone the notify window becomes null.
    m_hNotify = notify ? m_pOwner.data() : nullptr;
}

void CUIToolTip::SetCallbackHyperlink(HWND window, UINT message, LPARAM lParam)
{
    m_drawer.SetCallbackHyperlink(window, message, lParam);
}

void CUIToolTip::EnableEscapeSequences(BOOL enable)
{
    m_drawer.EnableEscapeSequences(enable != FALSE);
}

void CUIToolTip::SetImageList(HBITMAP bitmap, int width, int height, int count, COLORREF mask)
{
    m_drawer.SetImageList(bitmap != nullptr ? bitmap->Image() : QImage(), width, height, count, mask);
}

void CUIToolTip::SetImageList(UINT bitmapId, int width, int height, int count, COLORREF mask)
{
    m_drawer.SetImageList(static_cast<std::uint32_t>(bitmapId), width, height, count, mask);
}

void CUIToolTip::SetCssStyles(const QString& styles)
{
    m_drawer.SetCssStyles(styles);
}

void CUIToolTip::SetCssStyles(UINT resourceId, const QString& moduleFileName)
{
    m_drawer.SetCssStyles(static_cast<std::uint32_t>(resourceId), moduleFileName);
}

QString CUIToolTip::GetCssStyles() const
{
    return m_drawer.GetCssStyles();
}

void CUIToolTip::SetTextStyle(const QString& style, const QString& declarations)
{
    m_drawer.SetTextStyle(style, declarations);
}

CUIToolTip::ImageHandle CUIToolTip::AddImage(const CxImage* image)
{
    // A null image is not registered and yields handle 0.
    return image != nullptr ? m_drawer.GetImageRegistry().Add(&image->Image()) : 0;
}

void CUIToolTip::RemoveImage(ImageHandle handle)
{
    m_drawer.GetImageRegistry().Remove(handle);
}

const QImage* CUIToolTip::FindImage(ImageHandle handle) const
{
    return m_drawer.GetImageRegistry().Find(handle);
}

BOOL CUIToolTip::IsVisible() const
{
    return IsWindowVisible();
}

// Entry point of the show state machine. A visible or appearing tip starts hiding. If the old tip
// is still fading out, the new one waits as pending. Otherwise the initial delay timer starts, or
// the tip displays at once. Any earlier pending tip is replaced because m_current is overwritten
// and m_bPending reset first.
void CUIToolTip::SetNewTooltip(HWND window, const tagUITOOLTIP_INFO& info, BOOL withDelay, TooltipType type)
{
    m_bPending = false;
    if (m_nShowState == TipAppearing || m_nShowState == TipShown)
        HideTooltip();
    m_current.type = type;
    m_current.window = window;
    m_current.tool = info;
    if (m_nShowState != TipHidden) {
        // The old tip is still fading out; its end starts this one.
        m_bPending = true;
        // FadeOutStep uses this to choose between the show timer and an immediate display once the
        // old tip is hidden.
        m_bPendingDelay = withDelay && m_nDelayInitial != 0;
        return;
    }
    if (withDelay && m_nDelayInitial != 0)
        SetTimer(TipTimerShow, m_nDelayInitial);
    else
        DisplayTooltip();
}

void CUIToolTip::DisplayTooltip()
{
    // Stops the show timer so it fires only once per tip.
    KillTimer(TipTimerShow);
    // A tool tip shows only if the cursor is still exactly where m_ptShow says. Help and menu tips
    // skip this test.
    if (m_current.type == TipTypeTool && !(CPoint(QCursor::pos()) == m_ptShow)) {
        // The mouse moved on during the initial delay.
        HideTooltip();
        return;
    }
    // A tip already appearing, shown or fading out is not restarted.
    if (m_nShowState != TipHidden)
        return;
    m_nShowState = TipAppearing;
    PrepareDisplayTooltip();
    // With a fade-in delay the state stays appearing and FadeInStep brings it to shown. Otherwise
    // it is shown now and the auto-pop timer starts.
    if (m_nDelayFadeIn != 0) {
        SetTimer(TipTimerFadeIn, m_nDelayFadeIn);
        return;
    }
    m_nShowState = TipShown;
    SetAutoPopTimer(m_current.tool);
}

// A set mask bit keeps the tool's own value; a clear one takes the tool-tip's global setting.
// Example: a mask with only TipMaskColors keeps the tool's colours and takes the styles, effect,
// direction, behaviour and transparency from the globals.
void CUIToolTip::CompleteFromGlobals(tagUITOOLTIP_INFO& info) const
{
    if (!(info.mask & TipMaskStyles))
        info.styles = m_nStyles;
    if (!(info.mask & TipMaskEffect)) {
        info.effect = m_nEffect;
        info.granularity = m_nGranularity;
    }
    if (!(info.mask & TipMaskColors)) {
        info.colorBegin = m_crBegin;
        info.colorMid = m_crMid;
        info.colorEnd = m_crEnd;
    }
    if (!(info.mask & TipMaskDirection))
        info.direction = m_nDirection;
    if (!(info.mask & TipMaskBehaviour))
        info.behaviour = m_nBehaviour;
    if (!(info.mask & TipMaskTransparency))
        info.transparency = m_nTransparencyBk;
}

void CUIToolTip::SendNotify(CPoint* point)
{
    // Skipped before the window exists or when no notify window is set.
    if (m_hWnd == nullptr || m_hNotify == nullptr)
        return;
    NMTIPDISPLAY notice;
    notice.header.hwndFrom = this;
    notice.header.idFrom = GetDlgCtrlID();
    notice.header.code = TIPN_DISPLAY;
    notice.toolWindow = m_current.window;
    // The notice points at the live point and tool record, so whatever the handler writes there
    // during the synchronous SendMessage is what gets displayed.
    notice.point = point;
    notice.tool = &m_current.tool;
    ::SendMessage(m_hNotify, WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&notice));
}

void CUIToolTip::PrepareDisplayTooltip()
{
    // Globals are filled in before the notice so the handler sees, and may override, the final
    // values.
    CompleteFromGlobals(m_current.tool);
    CPoint point = m_ptShow;
    SendNotify(&point);
    const tagUITOOLTIP_INFO& info = m_current.tool;
    // An empty text, even after the handler, leaves the window untouched: nothing is measured,
    // shaped or moved.
    if (info.text.isEmpty())
        return;

    const QSize text = m_drawer.MeasureMarkup(info.text);
    const int marginX = m_nSizes[TipSizeMarginX];
    const int marginY = m_nSizes[TipSizeMarginY];
    // Body is the text plus a margin on each side. With text 100 by 20 and margins 4 and 2, the
    // text rectangle is (4, 2, 104, 22) and the body 108 by 24, before both are shifted by the
    // body offset.
    m_rcText = CRect(marginX, marginY, marginX + text.width(), marginY + text.height());
    m_rcBody = CRect(0, 0, text.width() + 2 * marginX, text.height() + 2 * marginY);
    // Chooses the side and anchor from the wanted direction, the point, the body size and the
    // virtual screen. It yields the window size, where the body sits inside it, and the anchor
    // point within the window.
    const UITipPlacement placement =
        CUIToolTipGeometry::GetTooltipDirection(info.direction, point, m_rcBody.Size(), VirtualScreen(), m_nSizes);
    m_nChosenDirection = placement.direction;
    m_rcWindow = CRect(CPoint(0, 0), placement.window);
    m_rcText.OffsetRect(placement.bodyOffset.x, placement.bodyOffset.y);
    m_rcBody.OffsetRect(placement.bodyOffset.x, placement.bodyOffset.y);

    // Region and bitmap of the previous tip are dropped before this tip's are built.
    FreeResources();
    m_rgnWindow = CUIToolTipGeometry::GetTooltipRgn(placement.direction, placement.anchor, m_rcWindow.Width(),
                                                    m_rcWindow.Height(), m_nSizes);
    PaintBackgroundBitmap(info);
    // With a fade-in the tip starts fully invisible; otherwise it shows at its own transparency.
    m_nTransparency = m_nDelayFadeIn != 0 ? kInvisible : info.transparency;

    setMask(m_rgnWindow);
    // Places the window so its anchor falls on the point: point (500, 300) with anchor (10, 40)
    // puts the top-left corner at (490, 260).
    SetWindowPos(nullptr, point.x - placement.anchor.x, point.y - placement.anchor.y, m_rcWindow.Width(),
                 m_rcWindow.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void CUIToolTip::PaintBackgroundBitmap(const tagUITOOLTIP_INFO& info)
{
    // For a size the draw manager rejects, the bitmap stays null and OnRedrawTooltip paints
    // nothing.
    if (!CUIDrawManager::IsPictureSize(m_rcWindow.Width(), m_rcWindow.Height()))
        return;
    m_bmpBackground = QImage(m_rcWindow.Width(), m_rcWindow.Height(), QImage::Format_ARGB32);
    m_bmpBackground.fill(QColor(Qt::black));
    QPainter painter(&m_bmpBackground);
    CUIDrawManager& draw = m_drawer.GetDrawManager();
    draw.PaintBackground(painter, static_cast<int>(info.effect), m_rcBody.ToQRect(), info.colorBegin, info.colorMid,
                         info.colorEnd, info.granularity, kBackgroundColouring);
    // For a direction the geometry does not know, only the body is painted, with no band beside
    // it.
    if (!CUIToolTipGeometry::IsKnownDirection(m_nChosenDirection))
        return;

    // The anchor band repeats one line of the body next to it.
    const int w = m_rcWindow.Width();
    const int h = m_rcWindow.Height();
    // Copies the painted body so the band is read from a separate image while the painter writes
    // to the original.
    const QImage body = m_bmpBackground.copy();
    // The case picks the band beside the body and fills it by tiling the body's line or column
    // just inside that edge. Example: a body whose top is 12 gets rows 0 to 11 filled from row 13.
    switch (m_nChosenDirection & 0x30) {
    case TipDirBelowLeft:
        draw.TileCopy(painter, 0, 0, w, m_rcBody.top, body, 0, m_rcBody.top + 1, w, 1);
        break;
    case TipDirAboveLeft:
        draw.TileCopy(painter, 0, m_rcBody.bottom, w, h - m_rcBody.bottom, body, 0, m_rcBody.bottom - 1, w, 1);
        break;
    case TipDirRightTop:
        draw.TileCopy(painter, 0, 0, m_rcBody.left, h, body, m_rcBody.left + 1, 0, 1, h);
        break;
    default:
        // Every remaining side puts the band to the right of the body, filled from the body's
        // second-to-last column.
        draw.TileCopy(painter, m_rcBody.right, 0, w - m_rcBody.right, h, body, m_rcBody.right - 1, 0, 1, h);
        break;
    }
}

void CUIToolTip::SetAutoPopTimer(const tagUITOOLTIP_INFO& info)
{
    // No auto-pop when its delay is 0 or the tool asks for none.
    if (m_nDelayAutoPop != 0 && !(info.behaviour & TipBehaveNoAutoPop))
        SetTimer(TipTimerHide, m_nDelayAutoPop);
}

void CUIToolTip::FadeInStep()
{
    // Lowers transparency by one step. Example: a tool transparency of 30 goes 100, 80, 60, 40,
    // 20; at 20 it stops, settles on 30 and the tip counts as shown.
    m_nTransparency = std::max(m_nTransparency - kFadeStep, kOpaque);
    // The tip fading in is the current one: the tip painted last may be another one, or gone.
    const tagUITOOLTIP_INFO& info = m_current.tool;
    if (info.transparency >= m_nTransparency) {
        m_nTransparency = info.transparency;
        KillTimer(TipTimerFadeIn);
        m_nShowState = TipShown;
        SetAutoPopTimer(info);
    }
    OnRedrawTooltip(nullptr, m_nTransparency);
}

void CUIToolTip::HideTooltip()
{
    // A hidden or already disappearing tip is left as it is.
    if (m_nShowState == TipAppearing) {
        KillTimer(TipTimerFadeIn);
        HideStep();
    } else if (m_nShowState == TipShown) {
        HideStep();
    }
}

void CUIToolTip::HideStep()
{
    KillTimer(TipTimerShow);
    KillTimer(TipTimerFadeIn);
    KillTimer(TipTimerHide);
    // Once disappearing, further calls only stop timers, so the fade-out is never restarted.
    if (m_nShowState == TipDisappearing)
        return;
    m_nShowState = TipDisappearing;
    if (m_nDelayFadeOut != 0) {
        SetTimer(TipTimerFadeOut, m_nDelayFadeOut);
        return;
    }
    // Without a fade-out delay, jumping to invisible makes FadeOutStep finish the hide at once.
    m_nTransparency = kInvisible;
    FadeOutStep();
}

void CUIToolTip::FadeOutStep()
{
    // Raises transparency by one step, snapping to 100 from 80 or more. Example: from 30 it goes
    // 50, 70, 90, then 100, which hides the window.
    m_nTransparency = m_nTransparency >= kInvisible - kFadeStep ? kInvisible : m_nTransparency + kFadeStep;
    if (m_nTransparency < kInvisible) {
        OnRedrawTooltip(nullptr, m_nTransparency);
        return;
    }
    KillTimer(TipTimerFadeOut);
    // For a multi-show tool, the displayed tool's window and rectangle are cleared after it hides.
    if (m_displayed.tool.behaviour & TipBehaveMultiShow)
        ForgetDisplayedTool();
    ShowWindow(SW_HIDE);
    m_nShowState = TipHidden;
    // A tip that waited for this fade-out now starts, with or without its initial delay.
    if (m_bPending) {
        m_bPending = false;
        if (m_bPendingDelay)
            SetTimer(TipTimerShow, m_nDelayInitial);
        else
            DisplayTooltip();
        return;
    }
    // With nothing pending, both records fall back to the tool type.
    m_displayed.type = TipTypeTool;
    m_current.type = TipTypeTool;
}

// Hides at once without fading, stopping every timer but the animation one.
void CUIToolTip::Pop()
{
    m_nShowState = TipHidden;
    m_displayed.type = TipTypeTool;
    m_current.type = TipTypeTool;
    for (UINT_PTR timer : {TipTimerShow, TipTimerHide, TipTimerFadeIn, TipTimerFadeOut})
        KillTimer(timer);
    if (!IsWindowVisible())
        return;
    if (m_displayed.tool.behaviour & TipBehaveMultiShow)
        ForgetDisplayedTool();
    ShowWindow(SW_HIDE);
}

void CUIToolTip::ForgetDisplayedTool()
{
    m_displayed.window = nullptr;
    m_displayed.tool.rect.SetRectEmpty();
}

void CUIToolTip::FreeResources()
{
    m_rgnWindow = QRegion();
    m_bmpBackground = QImage();
}

void CUIToolTip::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TipTimerShow:
        DisplayTooltip();
        break;
    case TipTimerHide:
        HideStep();
        break;
    case TipTimerFadeIn:
        FadeInStep();
        break;
    case TipTimerFadeOut:
        FadeOutStep();
        break;
    case TipTimerAnimate:
        // Animation frames are drawn only on a fully shown tip, and only when the drawer reports a
        // step.
        if (IsWindowVisible() && m_nShowState == TipShown && m_drawer.StepAnimation())
            OnRedrawTooltip(nullptr, m_nTransparency);
        break;
    default:
        CWnd::OnTimer(id);
        break;
    }
}

LRESULT CUIToolTip::OnRepaintWindow()
{
    // Repaints at full opacity, and only when hyperlinks are enabled.
    if (m_bHyperlinks)
        OnRedrawTooltip(nullptr, kOpaque);
    return 1;
}

void CUIToolTip::OnActivateApp(BOOL active)
{
    // Default processing comes first; losing activation then pops the tip without fading.
    Default();
    if (!active)
        Pop();
}

BOOL CUIToolTip::OnSetCursor(CWnd*, UINT, UINT)
{
    const QPoint client = mapFromGlobal(QCursor::pos());
    // When the drawer handles a hot link it sets the cursor itself; otherwise the arrow is set.
    // TRUE stops further cursor handling.
    if (!m_drawer.TrackHotLink(client))
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

BOOL CUIToolTip::OnEraseBkgnd(CDC*)
{
    // No erasing: OnRedrawTooltip replaces every pixel of the window.
    return TRUE;
}

void CUIToolTip::OnPaint()
{
    CPaintDC dc(this);
    // A repaint asked for through OnRedrawTooltip paints at its given transparency. A
    // window-system paint records the current tip as the displayed one and paints at the current
    // transparency.
    if (m_nRedrawTransparency >= 0) {
        OnRedrawTooltip(&dc, m_nRedrawTransparency);
        return;
    }
    m_displayed = m_current;
    OnRedrawTooltip(&dc, m_nTransparency);
}

void CUIToolTip::OnRedrawTooltip(CDC* dc, int transparency)
{
    if (dc == nullptr) {
        // Qt paints a window only inside its paint event: repaint at once with this transparency.
        if (!IsWindowVisible())
            return;
        // Qt paints only inside a paint event, so the transparency is parked for OnPaint during
        // the synchronous repaint. Resetting it to -1 afterwards returns later window-system
        // paints to m_nTransparency.
        m_nRedrawTransparency = ClampPercent(transparency);
        repaint();
        m_nRedrawTransparency = -1;
        return;
    }
    if (m_bmpBackground.isNull())
        return;
    // Text is drawn on a copy, so the background stays clean for the next redraw.
    QImage picture = m_bmpBackground.copy();
    {
        QPainter painter(&picture);
        m_drawer.DrawMarkup(painter, m_rcText.ToQRect());
    }
    if (m_pBorderBrush != nullptr && m_nBorderWidth != 0 && m_nBorderHeight != 0) {
        CDC pictureDC;
        pictureDC.CreateImageDC(&picture);
        OnDrawBorder(&pictureDC, m_rgnWindow);
    }
    // What lies beneath is the compositor's to blend: the tip is its region at the opacity left by the
    // transparency, and clear elsewhere.
    QImage composed(picture.size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    {
        QPainter painter(&composed);
        painter.setClipRegion(m_rgnWindow);
        // Transparency 30 paints the tip at opacity 0.7; outside the region the window stays fully
        // clear.
        painter.setOpacity((kInvisible - ClampPercent(transparency)) / 100.0);
        painter.drawImage(0, 0, picture);
    }
    QPainter* target = dc->Painter();
    if (target == nullptr)
        return;
    // Source mode replaces the window's pixels and alpha instead of blending over the previous
    // frame, so fading out really lowers the alpha.
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->drawImage(0, 0, composed);
}

// The inner part is every point that stays inside the region when shifted by the border width left
// and right and by the border height up and down. The border is the region minus it. Example: a
// 100 by 50 rectangle with a 1 by 1 border has a 98 by 48 inner part, leaving a one-pixel frame.
void CUIToolTip::OnDrawBorder(CDC* dc, const QRegion& region)
{
    if (m_pBorderBrush == nullptr)
        return;
    const QRegion inner = region.intersected(region.translated(m_nBorderWidth, 0))
                              .intersected(region.translated(-m_nBorderWidth, 0))
                              .intersected(region.translated(0, m_nBorderHeight))
                              .intersected(region.translated(0, -m_nBorderHeight));
    QPainter* painter = dc->Painter();
    if (painter == nullptr)
        return;
    for (const QRect& rect : region.subtracted(inner))
        painter->fillRect(rect, m_pBorderBrush->ToQBrush());
}

// Bounding rectangle of all screens from the virtual-screen metrics: left -1920 with width 3840
// gives right 1920.
CRect CUIToolTip::VirtualScreen()
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return CRect(left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}
