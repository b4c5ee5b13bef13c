/*
 * Paints the conversation header. On each background paint it asks the source for the selected
 * member's node and turns it into a Content with ContentFor, using the global protocol and image
 * registries. It then draws the panel, the avatar, the texts and the right-hand icons, in that
 * order. The base's border and text steps draw nothing. CreateFonts must run before the first
 * paint, because DrawTexts selects those fonts and then puts back the font the DC had before.
 */
#include "UIChatHdr.h"

#include "ChatDrawing.h"
#include "ChatHdrSource.h"
#include "GraphManager.h"
#include "ProtocolManager.h"
#include "TreeNode.h"

#include "Brush.h"
#include "Color.h"
#include "Pen.h"
#include "System.h"

namespace {

// The button base paints only for a button with a title; the header paints everything in its background step.
const QString kHeaderTitle = QStringLiteral("header");
const QString kUnknownContact = QStringLiteral("Nieznany kontakt");
const QString kEncryptionImage = QStringLiteral("IC/Encryption");

// Point sizes are turned into pixel heights in CreateFonts through the vertical DPI.
constexpr int kNamePoints = 16;
constexpr int kSmallPoints = 9;
constexpr int kPointsPerInch = 72;
// Bit of an account's flags that makes the header show the encryption picture.
constexpr uint32_t kEncryptionCapability = 0x2;
// Status asked of the icon set when the account's own status is 0.
constexpr int32_t kStatusUnavailable = 7;

constexpr COLORREF kPanelTopColor = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kPanelBottomColor = RGB(0xED, 0xED, 0xED);
constexpr COLORREF kFrame = RGB(0xAA, 0xAA, 0xAA);
constexpr COLORREF kAccountColor = RGB(0xCE, 0xCE, 0xCE);
constexpr int kPanelLeft = 2;
constexpr int kPanelTop = 3;
constexpr int kRounding = 3;
constexpr int kAvatarHeight = 64;
constexpr int kAvatarLeft = 9;
constexpr int kAvatarGap = 15;
constexpr int kTextLeft = 10;
constexpr int kNameTop = 10;
constexpr int kNameHeight = 30;
constexpr int kDescriptionDrop = 40;
constexpr int kDescriptionNarrowing = 10;
// Both right-hand icons sit 26 pixels left of the right edge, at 10 and 30 below the top. The
// account text margins of 30 and 10 keep that text clear of the status icon when one is drawn.
constexpr int kIconFromRight = 26;
constexpr int kStatusIconTop = 10;
constexpr int kEncryptionTop = 30;
constexpr int kAccountMarginWithIcon = 30;
constexpr int kAccountMargin = 10;

// Maps the smoothing setting to a font quality. Any value other than 1 or 2, negatives included,
// gives the default quality.
BYTE QualityFor(int smoothing)
{
    switch (smoothing) {
    case 1:
        return ANTIALIASED_QUALITY;
    case 2:
        return CLEARTYPE_QUALITY;
    default:
        return DEFAULT_QUALITY;
    }
}

// Uses the account's own name when it has one. Otherwise it builds a line from the contact's
// network class and id: class X with id 3 gives "Net: X :: 3".
QString AccountText(const CProtocolEntry& account, const CTreeNode& item)
{
    const QString userId = FromUtf16(account.accountName);
    if (!userId.isEmpty())
        return userId;
    return QStringLiteral("Net: %1 :: %2").arg(item.contact.netClass).arg(item.contact.netId);
}

// A null picture is skipped, so an absent icon leaves its spot blank.
void DrawPicture(CDC* dc, const CGraphEntry* picture, int x, int y)
{
    if (picture != nullptr)
        picture->image.Draw(dc, x, y);
}

} // namespace

// Colors are read from the system once, at construction, and are not refreshed later.
CUIChatHdr::CUIChatHdr() : m_background(GetSysColor(COLOR_BTNFACE)), m_textColor(GetSysColor(COLOR_WINDOWTEXT)) {}

CUIChatHdr::~CUIChatHdr() = default;

BOOL CUIChatHdr::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CUIButtonBase::Create(kHeaderTitle, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, id);
}

void CUIChatHdr::CreateFonts(const QString& face, int smoothing)
{
    // Deleting first lets CreateFonts be called again with another face or smoothing.
    m_nameFont.DeleteObject();
    m_smallFont.DeleteObject();
    const int dpi = logicalDpiY();
    const BYTE quality = QualityFor(smoothing);
    // A negative height asks for the character height in pixels. At 96 DPI the name font gets
    // -16*96/72 = -21 and the small font -9*96/72 = -12, after integer division.
    m_nameFont.CreateFont(-kNamePoints * dpi / kPointsPerInch, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                          quality, 0, face);
    m_smallFont.CreateFont(-kSmallPoints * dpi / kPointsPerInch, 0, 0, 0, FW_DONTCARE, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           quality, 0, face);
}

CUIChatHdr::Content CUIChatHdr::ContentFor(const CTreeNode* item, const CProtocolManager* protocols,
                                           CGraphManager* images)
{
    Content content;
    // With no item only the fallback name is filled; every other field stays empty or null.
    if (item == nullptr) {
        content.name = kUnknownContact;
        return content;
    }
    content.name = item->displayName;
    // Newlines become spaces because the description is drawn on a single line.
    content.description = QString(item->description).replace(u'\n', u' ');
    if (item->avatar.IsValid())
        content.avatar = &item->avatar;
    const CProtocolEntry* account =
        protocols != nullptr ? protocols->Find(item->contact.netClass, item->contact.netId) : nullptr;
    // Without a matching account the header shows no account text, no status icon and no
    // encryption mark.
    if (account == nullptr)
        return content;
    content.accountText = AccountText(*account, *item);
    // Without the image registry the account text still shows, but neither picture does.
    if (images == nullptr)
        return content;
    // The icon set is found by the account's network class followed by "/Icon".
    if (const CIconSet* icons = images->FindIconSet(FromUtf16(account->netClass) + QStringLiteral("/Icon")))
        content.statusIcon = icons->ImageForStatus(account->status == 0 ? kStatusUnavailable : account->status);
    if ((account->flags & kEncryptionCapability) != 0)
        content.encryption = images->FindImage(kEncryptionImage);
    return content;
}

DWORD CUIChatHdr::OnDrawBackground(CDC* dc, CRect* rect)
{
    // Content is rebuilt on every paint, so invalidating the header is enough to show a new
    // selection or account status.
    const CTreeNode* item = m_pSource != nullptr ? m_pSource->GetHeaderItem() : nullptr;
    const Content content = ContentFor(item, g_pProtocolManager, g_pGraphManager);
    dc->FillSolidRect(rect, m_background);
    DrawPanel(dc, *rect);
    // Texts start right of the avatar, or 10 pixels in from the left when there is no avatar.
    const int textLeft = DrawAvatar(dc, *rect, content.avatar);
    DrawTexts(dc, *rect, content, textLeft);
    // Icons are drawn last so they lie over the panel and over any text that reaches the right
    // side.
    DrawPicture(dc, content.statusIcon, rect->right - kIconFromRight, rect->top + kStatusIconTop);
    DrawPicture(dc, content.encryption, rect->right - kIconFromRight, rect->top + kEncryptionTop);
    return 0;
}

// The border and text steps draw nothing, since OnDrawBackground has already painted the frame and
// every text.
DWORD CUIChatHdr::OnDrawBorder(CDC*, CRect*)
{
    return 0;
}

void CUIChatHdr::DrawTheText(CDC*, const QString&, RECT*, CRect*, BOOL, BOOL) {}

void CUIChatHdr::DrawPanel(CDC* dc, const CRect& rect) const
{
    // The panel is inset 2 pixels at left and right and 3 at top and bottom.
    const CRect panel(rect.left + kPanelLeft, rect.top + kPanelTop, rect.right - kPanelLeft, rect.bottom - kPanelTop);
    FillVerticalGradient(dc, panel, kPanelTopColor, kPanelBottomColor);
    FrameRoundRect(dc, panel, kRounding, kFrame);
}

int CUIChatHdr::DrawAvatar(CDC* dc, const CRect& rect, const CxImage* avatar) const
{
    // A missing avatar or one of zero height gives no picture, and the zero check keeps the width
    // division below from dividing by zero.
    if (avatar == nullptr || avatar->GetHeight() <= 0)
        return rect.left + kTextLeft;
    // The width keeps the avatar's proportions at 64 pixels high. A 96 by 128 avatar becomes 48
    // wide; with rect.left 0 it spans 9 to 57, and the texts start at 72.
    const int width = static_cast<int>(avatar->GetWidth() * kAvatarHeight / avatar->GetHeight());
    const int top = rect.top + (rect.Height() - kAvatarHeight) / 2;
    const int left = rect.left + kAvatarLeft;
    avatar->Draw(dc, left, top, width, kAvatarHeight, nullptr, true);
    // The frame sits one pixel outside the drawn avatar.
    FrameRoundRect(dc, CRect(left - 1, top - 1, left + width + 1, top + kAvatarHeight + 1), kRounding, kFrame);
    return left + width + kAvatarGap;
}

void CUIChatHdr::DrawTexts(CDC* dc, const CRect& rect, const Content& content, int textLeft)
{
    // Transparent mode keeps the panel gradient visible behind the text.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_textColor);
    CFont* previousFont = dc->SelectObject(&m_nameFont);
    // The name box runs from textLeft to 10 pixels short of the right edge, and from 10 to 40
    // below the top.
    CRect name(textLeft, rect.top + kNameTop, rect.right - kTextLeft, rect.top + kNameTop + kNameHeight);
    dc->DrawText(content.name, &name, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // This is the width of the whole name, even when DrawText cut it short with an ellipsis; the
    // account text starts here.
    const int nameRight = textLeft + dc->GetTextExtent(content.name).cx;

    dc->SelectObject(&m_smallFont);
    if (!content.description.isEmpty()) {
        CRect description = name;
        // The description box is the name box moved 40 pixels down and made 10 narrower, so it
        // spans top+50 to top+80.
        description.OffsetRect(0, kDescriptionDrop);
        description.right -= kDescriptionNarrowing;
        dc->DrawText(content.description, &description, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (!content.accountText.isEmpty()) {
        // The wider right margin applies when the status icon is drawn, so the right-aligned text
        // ends left of it.
        const int margin = content.statusIcon != nullptr ? kAccountMarginWithIcon : kAccountMargin;
        // The account box spans the full header height, so DT_VCENTER centers the text vertically.
        CRect account(nameRight, rect.top, rect.right - margin, rect.bottom);
        dc->SetTextColor(kAccountColor);
        dc->DrawText(content.accountText, &account, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
    }
    // Puts back the font the DC had before, so the button base gets it unchanged.
    dc->SelectObject(previousFont);
}
