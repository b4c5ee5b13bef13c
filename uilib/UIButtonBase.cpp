/*
 * Implements the owner-drawn button base that richer buttons derive from. It forces the owner-draw
 * type on the control and tracks hover, focus, press and check state. DrawItem paints through an
 * off-screen context by calling the background, border, icon, bitmap and text hooks in that order,
 * which subclasses override. A click toggles a check box, else drops the popup menu, else opens
 * the link. Bitmaps sit in two slots, each with a mask made from a transparent colour; the second
 * can be a darker or grey copy of the first, asked for with two tag handle values.
 */
#include "UIButtonBase.h"

#include "MemDC.h"
#include "ParentFont.h"

#include "Color.h"
#include "Resources.h"
#include "System.h"

#include <QDesktopServices>
#include <QUrl>

#include <functional>

namespace {

constexpr int kLinkLength = 259;
constexpr int kTipWidth = 400;
constexpr int kFocusInset = 3;
constexpr double kDarkerFactor = 0.25;
constexpr DWORD kResultBitmapSize = 1;
constexpr DWORD kResultMask = 2;
constexpr DWORD kResultCursor = 1;
constexpr DWORD kResultBadParam = 5;
constexpr UINT kCheckBoxBit = 0x2;
constexpr UINT kTypeAsOwnerDrawn = 0x4;

COLORREF GrayColor(COLORREF color)
{
    // The red, green and blue weights 0.299, 0.587 and 0.114 sum to 1, so each grey fits a byte:
    // pure red gives 255 * 0.299 = 76.
    const auto gray = static_cast<BYTE>(GetBValue(color) * 0.114 + GetGValue(color) * 0.587 + GetRValue(color) * 0.299);
    return RGB(gray, gray, gray);
}

// A copy of an image's pixels with `change` applied to each colour (the alpha stays).
QImage MapColors(const QImage& source, const std::function<COLORREF(COLORREF)>& change)
{
    // In ARGB32 each pixel can be read and written as one QRgb through its scan line.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = ArgbFromColorRef(change(ColorRefFromArgb(line[x])), static_cast<BYTE>(qAlpha(line[x])));
    }
    return image;
}

HBITMAP BitmapFromImage(const QImage& image)
{
    // On success the caller owns the returned bitmap and frees it with delete, as FreeResources
    // does; on failure the unique_ptr deletes it.
    auto bitmap = std::make_unique<CBitmap>();
    if (image.isNull() || !bitmap->CreateFromImage(image))
        return nullptr;
    return bitmap.release();
}

HBITMAP LoadBitmapFrom(HINSTANCE module, UINT id)
{
    QImage image;
    // A missing resource or data that does not decode gives a null bitmap.
    if (!image.loadFromData(LoadResourceData(module, RT_BITMAP, id)))
        return nullptr;
    return BitmapFromImage(image);
}

bool IsSpecialBitmap(HBITMAP bitmap)
{
    return bitmap == CUIButtonBase::kDarkerBitmap || bitmap == CUIButtonBase::kGrayBitmap;
}

} // namespace

// These two values are tags, not bitmaps: SetBitmaps replaces them with a darker or grey copy of
// the first bitmap before anything is stored.
const HBITMAP CUIButtonBase::kDarkerBitmap = reinterpret_cast<HBITMAP>(intptr_t{-3});
const HBITMAP CUIButtonBase::kGrayBitmap = reinterpret_cast<HBITMAP>(intptr_t{-2});

CUIButtonBase::CUIButtonBase()
{
    // BM_SETSTYLE keeps the default flag in step with the requested type, then passes the style on
    // with the owner-draw type forced, so the control stays owner-drawn.
    OnMessage(BM_SETSTYLE, [this](WPARAM wParam, LPARAM lParam) {
        const UINT type = static_cast<UINT>(wParam) & BS_TYPEMASK;
        if (type == BS_DEFPUSHBUTTON)
            m_bDefault = TRUE;
        else if (type == BS_PUSHBUTTON)
            m_bDefault = FALSE;
        return DefWindowProc(BM_SETSTYLE, (wParam & ~WPARAM{kTypeAsOwnerDrawn}) | BS_OWNERDRAW, lParam);
    });
    // Indeterminate counts as checked; a button that is not a check box keeps its state but still
    // repaints.
    OnMessage(BM_SETCHECK, [this](WPARAM wParam, LPARAM) {
        if (m_bCheckBox)
            m_nChecked = (wParam == BST_CHECKED || wParam == BST_INDETERMINATE) ? 1 : 0;
        Invalidate();
        return LRESULT{0};
    });
    // The answer is the stored state, 0 or 1, not the control's own.
    OnMessage(BM_GETCHECK, [this](WPARAM, LPARAM) { return LRESULT{m_nChecked}; });
}

CUIButtonBase::~CUIButtonBase()
{
    // The cached background goes first, then bitmaps and icons; the popup menu belongs to the
    // button and is destroyed here.
    CancelBk();
    FreeResources();
    m_hButtonCursor = nullptr;
    DestroyMenu(m_hPopupMenu);
    m_hPopupMenu = nullptr;
}

void CUIButtonBase::PreSubclassWindow()
{
    // The type is read before it becomes owner-draw, since after that the check-box and default
    // flags can no longer be seen in the style.
    const UINT style = GetButtonStyle();
    if (style & kCheckBoxBit)
        m_bCheckBox = TRUE;
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        m_bDefault = TRUE;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

UINT CUIButtonBase::OnGetDlgCode()
{
    // The owner-draw style no longer carries default status, so the dialog manager learns it from
    // this code.
    return CButton::OnGetDlgCode() | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

BOOL CUIButtonBase::OnEraseBkgnd(CDC*)
{
    // Erasing is skipped because DrawItem paints the whole item through an off-screen context.
    return TRUE;
}

BOOL CUIButtonBase::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    if (m_hButtonCursor != nullptr) {
        ::SetCursor(m_hButtonCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(window, hitTest, message);
}

void CUIButtonBase::OnMouseMove(UINT flags, CPoint point)
{
    CButton::OnMouseMove(flags, point);
    CPoint screen = point;
    ClientToScreen(&screen);
    const HWND under = WindowFromPoint(screen);
    // While the left button is held, hover can end but not start, so dragging onto the button does
    // not light it.
    if ((flags & MK_LBUTTON) && !m_bHover)
        return;
    // Hover starts only with this button itself under the pointer and, unless tracking is set to
    // always, some window of the application active.
    if (under == this && (m_bTrackAlways || GetActiveWindow() != nullptr)) {
        if (!m_bHover) {
            // The window layer reports the pointer leaving (WM_MOUSELEAVE) without asking.
            m_bHover = TRUE;
            Invalidate();
        }
        return;
    }
    // Any other case, such as another window under the pointer, ends hover.
    CancelHover();
}

void CUIButtonBase::OnMouseLeave()
{
    CancelHover();
    CButton::OnMouseLeave();
}

void CUIButtonBase::OnKillFocus(QWidget* newWindow)
{
    CButton::OnKillFocus(newWindow);
    CancelHover();
}

void CUIButtonBase::OnCancelMode()
{
    CButton::OnCancelMode();
    CancelHover();
}

void CUIButtonBase::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CButton::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        CancelHover();
}

void CUIButtonBase::OnEnable(BOOL enable)
{
    CButton::OnEnable(enable);
    if (enable)
        return;
    // A disabled button passes focus to the next tab item of its parent, or to the parent when
    // there is none.
    if (CWnd* parent = GetParent()) {
        if (QWidget* next = parent->GetNextDlgTabItem(this))
            ::SetFocus(next);
        else
            parent->SetFocus();
    }
    CancelHover();
}

void CUIButtonBase::OnSysColorChange()
{
    CButton::OnSysColorChange();
    // The cached background may hold old system colours; dropping it makes PaintBk rebuild it at
    // the next paint.
    CancelBk();
    Invalidate();
}

void CUIButtonBase::CancelHover()
{
    // Only a real change repaints.
    if (!m_bHover)
        return;
    m_bHover = FALSE;
    Invalidate();
}

BOOL CUIButtonBase::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A click the parent reflects back is handled here, and the FALSE that OnClicked always
    // answers reports it as not consumed.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        *result = 0;
        return OnClicked();
    }
    return CButton::OnChildNotify(message, wParam, lParam, result);
}

BOOL CUIButtonBase::OnClicked()
{
    // Focus is taken first, so the focus rectangle follows the click.
    SetFocus();
    if (m_bCheckBox) {
        // The toggle goes between 0 and 1; an indeterminate state was already stored as 1.
        m_nChecked = !m_nChecked;
        Invalidate();
    } else if (m_hPopupMenu != nullptr) {
        CRect rect;
        GetWindowRect(&rect);
        // While the menu is up, m_bMenuOpen makes DrawItem draw the button pressed.
        m_bMenuOpen = TRUE;
        Invalidate();
        HMENU subMenu = GetSubMenu(m_hPopupMenu, 0);
        // If set, the callback receives the submenu as wParam and the stored value as lParam
        // before the menu is tracked; SendMessage waits for it to return.
        if (m_menuNotify.hWnd != nullptr)
            ::SendMessage(m_menuNotify.hWnd, m_menuNotify.nMessage, reinterpret_cast<WPARAM>(subMenu),
                          m_menuNotify.lParam);
        // TPM_RETURNCMD makes the call answer the chosen command, 0 when the menu is dismissed,
        // and TPM_NONOTIFY stops the menu's own notifications; the menu opens at the button's
        // bottom left corner.
        const auto command =
            static_cast<UINT>(TrackPopupMenu(subMenu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                             rect.left, rect.bottom, 0, m_hMenuOwner, nullptr));
        m_bMenuOpen = FALSE;
        Invalidate();
        // The choice is posted to the menu owner only after the menu has closed and the button has
        // gone back to normal.
        if (command != 0)
            ::PostMessage(m_hMenuOwner, WM_COMMAND, command, 0);
    } else if (!m_szLink.isEmpty()) {
        OpenLink();
    }
    return FALSE;
}

void CUIButtonBase::OpenLink() const
{
    // StrictMode rejects malformed text; only http, https and mailto links reach the desktop, and
    // any other link does nothing.
    const QUrl url(m_szLink, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return;
    QDesktopServices::openUrl(url);
}

BOOL CUIButtonBase::PreTranslateMessage(MSG* msg)
{
    // The tooltip is created on the first message that passes through, and every message is
    // relayed to it so it sees the pointer.
    InitToolTip();
    m_tip.RelayEvent(msg);
    // A double click becomes a second press, so a quick second click is handled as a click.
    if (msg->message == WM_LBUTTONDBLCLK)
        msg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(msg);
}

void CUIButtonBase::InitToolTip()
{
    if (m_tip.IsCreated())
        return;
    m_tip.Create(this, m_dwTipStyle);
    // The tip starts inactive; SetTooltipText or ActivateTooltip switch it on.
    m_tip.Activate(FALSE);
    m_tip.SetMaxTipWidth(kTipWidth);
}

void CUIButtonBase::SetTooltipText(const QString& text, BOOL activate)
{
    // A null string leaves the tip unchanged; an empty one is set as its text.
    if (text.isNull())
        return;
    InitToolTip();
    // A single tool, id 1, covers the client rectangle as it is when first added; later calls
    // change only its text.
    if (m_tip.GetToolCount() == 0) {
        CRect client;
        GetClientRect(&client);
        m_tip.AddTool(this, text, &client, 1);
    }
    m_tip.UpdateTipText(text, this, 1);
    m_tip.Activate(activate);
}

void CUIButtonBase::SetTooltipText(int textId, BOOL activate)
{
    const QString text = AfxLoadString(static_cast<UINT>(textId));
    // An id with a missing or empty string changes nothing.
    if (!text.isEmpty())
        SetTooltipText(text, activate);
}

void CUIButtonBase::ActivateTooltip(BOOL activate)
{
    if (m_tip.GetToolCount() == 0)
        return;
    m_tip.Activate(activate);
}

DWORD CUIButtonBase::EnableBalloonTooltip()
{
    // InitToolTip reads the style once at creation, so this counts only before the tip exists.
    m_dwTipStyle |= TTS_BALLOON;
    return 0;
}

DWORD CUIButtonBase::SetAlwaysTrack(BOOL always)
{
    m_bTrackAlways = always;
    return 0;
}

DWORD CUIButtonBase::SetCheck(int check, BOOL repaint)
{
    if (!m_bCheckBox)
        return 0;
    // Any non-zero value is stored as 1; for a button that is not a check box the call does
    // nothing.
    m_nChecked = check != 0 ? 1 : 0;
    if (repaint)
        Invalidate();
    return 0;
}

DWORD CUIButtonBase::DrawBorder(BOOL enable, BOOL repaint)
{
    m_bShowBorder = enable;
    if (repaint)
        Invalidate();
    return 0;
}

DWORD CUIButtonBase::DrawFlatFocus(BOOL flatFocus, BOOL repaint)
{
    m_bFlatFocus = flatFocus;
    if (repaint)
        Invalidate();
    return 0;
}

void CUIButtonBase::DrawTransparent(BOOL repaint)
{
    // The cached background is dropped so that the next paint captures it afresh for transparent
    // drawing.
    m_bTransparent = TRUE;
    CancelBk();
    if (repaint)
        Invalidate();
}

DWORD CUIButtonBase::SetURL(const QString& url)
{
    m_szLink.clear();
    // A null URL leaves the link empty; any other text is kept to its first 259 characters.
    if (!url.isNull())
        m_szLink = url.left(kLinkLength);
    return 0;
}

DWORD CUIButtonBase::SetMenuCallback(HWND window, UINT message, LPARAM value)
{
    m_menuNotify.hWnd = window;
    m_menuNotify.nMessage = message;
    m_menuNotify.lParam = value;
    return 0;
}

DWORD CUIButtonBase::SetBtnCursor(int cursorId, BOOL repaint)
{
    // The old handle is dropped first, so a failed load leaves the default cursor and answers 1;
    // id 0 just clears it.
    m_hButtonCursor = nullptr;
    if (cursorId != 0) {
        const auto id = static_cast<UINT>(cursorId);
        m_hButtonCursor = LoadCursor(AfxFindResourceHandle(id, RT_CURSOR), id);
        if (repaint)
            Invalidate();
        if (m_hButtonCursor == nullptr)
            return kResultCursor;
    }
    return 0;
}

DWORD CUIButtonBase::SetDefaultColors(BOOL repaint)
{
    if (repaint)
        Invalidate();
    return 0;
}

DWORD CUIButtonBase::OffsetColor(BYTE, short, BOOL)
{
    return 0;
}

void CUIButtonBase::SizeToContent()
{
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // The window takes the first icon's size, else the first bitmap's; with neither it keeps its
    // size, and position and Z order always stay.
    if (m_csIcons[0].hIcon != nullptr)
        SetWindowPos(nullptr, -1, -1, static_cast<int>(m_csIcons[0].dwWidth), static_cast<int>(m_csIcons[0].dwHeight),
                     flags);
    else if (m_csBitmaps[0].hBitmap != nullptr)
        SetWindowPos(nullptr, -1, -1, static_cast<int>(m_csBitmaps[0].dwWidth),
                     static_cast<int>(m_csBitmaps[0].dwHeight), flags);
}

DWORD CUIButtonBase::SetBk(CDC* dc)
{
    // Only transparent buttons take a background from the caller; with a null context or opaque
    // drawing the answer is 5.
    if (!m_bTransparent || dc == nullptr)
        return kResultBadParam;
    CancelBk();
    CRect client;
    GetClientRect(&client);
    CRect position;
    GetWindowRect(&position);
    // The copy is read from dc at the button's place in its parent's client coordinates, into a
    // bitmap that PaintBk then reuses.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&position);
    m_dcBk.CreateCompatibleDC(dc);
    m_bmpBk.CreateCompatibleBitmap(dc, client.Width(), client.Height());
    m_pbmpOldBk = m_dcBk.SelectObject(&m_bmpBk);
    m_dcBk.BitBlt(0, 0, client.Width(), client.Height(), dc, position.left, position.top, SRCCOPY);
    return 0;
}

void CUIButtonBase::CancelBk()
{
    // The old bitmap is selected back before the bitmap is deleted, because GDI cannot delete a
    // bitmap that is still selected into a context.
    if (m_dcBk.GetSafeHdc() != nullptr && m_pbmpOldBk != nullptr)
        m_dcBk.SelectObject(m_pbmpOldBk);
    m_pbmpOldBk = nullptr;
    m_bmpBk.DeleteObject();
    m_dcBk.DeleteDC();
}

void CUIButtonBase::PaintBk(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // Without a cached background, one is built once here and kept until CancelBk drops it.
    if (m_dcBk.GetSafeHdc() == nullptr) {
        CWnd* parent = GetParent();
        if (parent == nullptr)
            return;
        // The parent's own painting under the button, without its child windows (this button among them).
        const QRect area = geometry();
        QImage copy(area.size(), QImage::Format_ARGB32_Premultiplied);
        // The window colour underlies any part the parent leaves unpainted.
        copy.fill(parent->palette().color(QPalette::Window));
        parent->render(&copy, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
        m_dcBk.CreateCompatibleDC(dc);
        m_bmpBk.CreateFromImage(copy);
        m_pbmpOldBk = m_dcBk.SelectObject(&m_bmpBk);
    }
    dc->BitBlt(0, 0, client.Width(), client.Height(), &m_dcBk, 0, 0, SRCCOPY);
}

void CUIButtonBase::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC target;
    // The request's context belongs to the system; it is only attached for this call and detached
    // at the end.
    target.Attach(drawItem->hDC);
    {
        // CMemDC lives in the inner block so its destructor copies the picture onto the target
        // before the target is detached.
        CMemDC dc(&target);
        CFont font;
        CFont* previousFont = SelectParentFont(dc, font, GetParent());

        const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
        // A check box is drawn pressed while held or checked; any other button while held or while
        // its popup menu is open.
        m_bPressed = m_bCheckBox ? (selected || m_nChecked == 1) : (selected || m_bMenuOpen);
        m_bFocused = (drawItem->itemState & ODS_FOCUS) != 0;
        m_bDisabled = (drawItem->itemState & ODS_DISABLED) != 0;

        CRect item(drawItem->rcItem);
        dc.SetBkMode(TRANSPARENT);
        // Transparent buttons paint the parent's background in place of the background hook.
        if (m_bTransparent)
            PaintBk(&dc);
        else
            OnDrawBackground(&dc, &item);
        OnDrawBorder(&dc, &item);

        const QString title = GetWindowText();
        CRect caption = item;
        // caption starts as the whole item and goes to the icon, bitmap and text hooks in turn;
        // the second argument tells the picture hooks whether a title follows.
        if (m_csIcons[0].hIcon != nullptr)
            DrawTheIcon(&dc, !title.isEmpty(), &drawItem->rcItem, &caption, m_bPressed, m_bDisabled);
        if (m_csBitmaps[0].hBitmap != nullptr) {
            dc.SetBkColor(RGB(255, 255, 255));
            DrawTheBitmap(&dc, !title.isEmpty(), &drawItem->rcItem, &caption, m_bPressed, m_bDisabled);
        }
        if (!title.isEmpty())
            DrawTheText(&dc, title, &drawItem->rcItem, &caption, m_bPressed, m_bDisabled);
        // The focus rectangle sits 3 pixels inside each edge and is drawn only when flat focus is
        // on.
        if (m_bFlatFocus && m_bFocused) {
            CRect focus = item;
            focus.DeflateRect(kFocusInset, kFocusInset);
            dc.DrawFocusRect(&focus);
        }
        if (previousFont != nullptr)
            dc.SelectObject(previousFont);
        font.DeleteObject();
    }
    target.Detach();
}

DWORD CUIButtonBase::OnDrawBackground(CDC*, CRect*)
{
    return 0;
}

DWORD CUIButtonBase::OnDrawBorder(CDC* dc, CRect* rect)
{
    // Pressed shows a sunken edge, with shadow at top and left, and hover a raised one; with the
    // border off neither is drawn.
    if (m_bPressed && m_bShowBorder)
        dc->Draw3dRect(rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (m_bHover && m_bShowBorder)
        dc->Draw3dRect(rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    return 0;
}

void CUIButtonBase::DrawTheIcon(CDC*, BOOL, RECT*, CRect*, BOOL, BOOL) {}

void CUIButtonBase::DrawTheBitmap(CDC*, BOOL, RECT*, CRect*, BOOL, BOOL) {}

void CUIButtonBase::DrawTheText(CDC*, const QString&, RECT*, CRect*, BOOL, BOOL) {}

void CUIButtonBase::FreeResources()
{
    // Each slot is reset after its handles are freed, so a second call finds nothing left to free.
    for (IconSlot& slot : m_csIcons) {
        ::DestroyIcon(slot.hIcon);
        slot = IconSlot();
    }
    const HBITMAP first = m_csBitmaps[0].hBitmap;
    for (BitmapSlot& slot : m_csBitmaps) {
        // A bitmap held by both slots is deleted once, through the first slot.
        if (slot.hBitmap != first || &slot == &m_csBitmaps[0])
            delete slot.hBitmap;
        delete slot.hMask;
        slot = BitmapSlot();
    }
}

DWORD CUIButtonBase::SetBitmaps(HBITMAP bitmap1, COLORREF transparent1, HBITMAP bitmap2, COLORREF transparent2)
{
    // Earlier bitmaps and icons are freed first. Once a first bitmap is given, the call owns both
    // bitmaps and frees them on every failure path.
    FreeResources();
    if (bitmap1 != nullptr) {
        BitmapSlot& first = m_csBitmaps[0];
        first.hBitmap = bitmap1;
        first.crTransparent = transparent1;
        BITMAP info;
        // A first bitmap whose size cannot be read answers 1, after both inputs are freed.
        if (bitmap1->GetBitmap(&info) == 0) {
            if (!IsSpecialBitmap(bitmap2) && bitmap2 != bitmap1)
                delete bitmap2;
            FreeResources();
            return kResultBitmapSize;
        }
        first.dwWidth = static_cast<DWORD>(info.bmWidth);
        first.dwHeight = static_cast<DWORD>(info.bmHeight);

        HBITMAP second = bitmap2;
        // A tag as the second bitmap becomes a darker or grey copy of the first that uses the
        // first's transparent colour.
        if (bitmap2 == kDarkerBitmap) {
            second = CreateDarkerBitmap(bitmap1, first.dwWidth, first.dwHeight, transparent1);
            transparent2 = transparent1;
        } else if (bitmap2 == kGrayBitmap) {
            second = CreateGrayscaleBitmap(bitmap1, first.dwWidth, first.dwHeight, transparent1);
            transparent2 = transparent1;
        }

        // The copies are made before this, because CreateBitmapMask turns the first bitmap's
        // transparent pixels black and a later copy would see black.
        first.hMask = CreateBitmapMask(bitmap1, transparent1);
        if (first.hMask == nullptr) {
            // Until second is stored in a slot it is freed here, unless it is the first bitmap,
            // which FreeResources deletes.
            if (second != bitmap1)
                delete second;
            FreeResources();
            return kResultMask;
        }
        if (second != nullptr) {
            BitmapSlot& variant = m_csBitmaps[1];
            variant.hBitmap = second;
            variant.crTransparent = transparent2;
            if (second->GetBitmap(&info) == 0) {
                FreeResources();
                return kResultBitmapSize;
            }
            variant.dwWidth = static_cast<DWORD>(info.bmWidth);
            variant.dwHeight = static_cast<DWORD>(info.bmHeight);
            variant.hMask = CreateBitmapMask(second, transparent2);
            if (variant.hMask == nullptr) {
                FreeResources();
                return kResultMask;
            }
        }
    }
    Invalidate();
    return 0;
}

DWORD CUIButtonBase::SetBitmaps(int bitmapId1, COLORREF transparent1, int bitmapId2, COLORREF transparent2)
{
    HBITMAP bitmap1 = nullptr;
    HBITMAP bitmap2 = nullptr;
    if (bitmapId1 != 0) {
        const auto id1 = static_cast<UINT>(bitmapId1);
        const HINSTANCE module = AfxFindResourceHandle(id1, RT_BITMAP);
        bitmap1 = LoadBitmapFrom(module, id1);
        // Ids -3 and -2 choose the darker and grey tags, matching their handle values; any other
        // id loads from the module that holds the first.
        if (bitmapId2 == -3)
            bitmap2 = kDarkerBitmap;
        else if (bitmapId2 == -2)
            bitmap2 = kGrayBitmap;
        else if (bitmapId2 != 0)
            bitmap2 = LoadBitmapFrom(module, static_cast<UINT>(bitmapId2));
    }
    // With id 0 for the first bitmap both stay null, and SetBitmaps only frees the old pictures
    // and repaints.
    return SetBitmaps(bitmap1, transparent1, bitmap2, transparent2);
}

HBITMAP CUIButtonBase::CreateBitmapMask(HBITMAP source, COLORREF transparent)
{
    if (source == nullptr || source->GetSafeHandle() == nullptr)
        return nullptr;
    // pixels refers to the source bitmap's own image, which this call changes.
    QImage& pixels = source->Image();
    QImage mask(pixels.size(), QImage::Format_ARGB32);
    const QRgb key = ArgbFromColorRef(transparent);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // Alpha is forced opaque before comparing, so only RGB has to match; a match is white
            // in the mask and black in the picture, and any other pixel is black in the mask.
            const bool clear = (line[x] | 0xFF000000) == key;
            mask.setPixel(x, y, clear ? 0xFFFFFFFF : 0xFF000000);
            if (clear)
                line[x] = 0xFF000000;
        }
    }
    return BitmapFromImage(mask);
}

COLORREF CUIButtonBase::DarkenColor(COLORREF color, double factor)
{
    // A factor outside (0, 1] leaves the colour unchanged; with 0.25 a channel of 200 becomes 200
    // - 50 = 150.
    if (factor <= 0.0 || factor > 1.0)
        return color;
    const auto darken = [factor](BYTE value) { return static_cast<BYTE>(value - value * factor); };
    return RGB(darken(GetRValue(color)), darken(GetGValue(color)), darken(GetBValue(color)));
}

HBITMAP CUIButtonBase::CreateDarkerBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent)
{
    if (bitmap == nullptr || bitmap->GetSafeHandle() == nullptr)
        return nullptr;
    // Only the given width and height are copied from the top left corner, so the source bitmap is
    // left as it is.
    const QImage source = bitmap->Image().copy(0, 0, static_cast<int>(width), static_cast<int>(height));
    return BitmapFromImage(MapColors(source, [transparent](COLORREF color) {
        // Pixels of exactly the transparent colour keep it, so the copy's own mask finds the same
        // pixels.
        return color == transparent ? color : DarkenColor(color, kDarkerFactor);
    }));
}

HBITMAP CUIButtonBase::CreateGrayscaleBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent)
{
    if (bitmap == nullptr || bitmap->GetSafeHandle() == nullptr)
        return nullptr;
    const QImage source = bitmap->Image().copy(0, 0, static_cast<int>(width), static_cast<int>(height));
    return BitmapFromImage(
        MapColors(source, [transparent](COLORREF color) { return color == transparent ? color : GrayColor(color); }));
}

namespace {

// An icon whose colour bitmap, twice the hot spot in size, is made from the icon's with `change` applied to every
// pixel but the black ones; the icon's own mask stays.
HICON MapIcon(HICON icon, const std::function<COLORREF(COLORREF)>& change)
{
    ICONINFO info;
    // GetIconInfo hands over the icon's colour and mask bitmaps; the unique_ptrs delete both on
    // every return, CreateIconIndirect's included.
    if (!GetIconInfo(icon, &info))
        return nullptr;
    const std::unique_ptr<CBitmap> color(info.hbmColor);
    const std::unique_ptr<CBitmap> mask(info.hbmMask);
    const QImage source =
        color->Image().copy(0, 0, static_cast<int>(2 * info.xHotspot), static_cast<int>(2 * info.yHotspot));
    const std::unique_ptr<CBitmap> changed(BitmapFromImage(
        MapColors(source, [&change](COLORREF pixel) { return pixel == RGB(0, 0, 0) ? pixel : change(pixel); })));
    // A failed conversion answers null, and the icon's bitmaps are still deleted.
    if (changed == nullptr)
        return nullptr;
    info.hbmColor = changed.get();
    info.hbmMask = mask.get();
    return CreateIconIndirect(&info);
}

} // namespace

HICON CUIButtonBase::CreateDarkerIcon(HICON icon)
{
    // The darker icon uses the same 0.25 factor as darker bitmaps.
    return MapIcon(icon, [](COLORREF color) { return DarkenColor(color, kDarkerFactor); });
}

HICON CUIButtonBase::CreateGrayscaleIcon(HICON icon)
{
    return MapIcon(icon, GrayColor);
}
