/*
 * A text field item that puts a real edit box over itself while the mouse is over it: MouseItemIn
 * creates a CInPlaceEdit2 at the rectangle of the last paint, MouseItemOut and the destructor
 * destroy it. Otherwise OnDraw paints the field's sunken look with the current text. Clicks answer
 * 0; the typing happens in the box.
 */
#include "DirectUIItemEdit.h"

#include "DirectUIGroup.h"
#include "InPlaceEdit2.h"
#include "TaskPaneDrawing.h"

#include "System.h"

namespace {

constexpr double kFieldLightening = 0.5;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
constexpr UINT kEditId = 4001;

} // namespace

HCURSOR CDirectUIItemEdit::m_hCursorBeam = nullptr;

CDirectUIItemEdit::CDirectUIItemEdit(QString fieldText, CWnd* parentWindow)
    : CDirectUIItem(std::move(fieldText), UINT(-1), -1), editParent(parentWindow)
{
    if (m_hCursorBeam == nullptr)
        m_hCursorBeam = LoadCursor(nullptr, IDC_IBEAM);
}

CDirectUIItemEdit::~CDirectUIItemEdit()
{
    if (editor != nullptr)
        editor->DestroyWindow();
}

HCURSOR CDirectUIItemEdit::GetCursor()
{
    return m_hCursorBeam;
}

int CDirectUIItemEdit::MouseItemLUp(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItemEdit::MouseItemLDown(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItemEdit::MouseItemOut(CPoint, int, int, CWnd*)
{
    // The box clears editor itself when it goes.
    if (editor != nullptr)
        editor->DestroyWindow();
    return 0;
}

int CDirectUIItemEdit::MouseItemIn(CPoint, int offsetX, int offsetY, CWnd*)
{
    if (editor != nullptr)
        return 0;
    // rect is in content coordinates; removing the offset gives editParent's client coordinates:
    // top 300 at scroll 120 becomes 180.
    editor = new CInPlaceEdit2(text, this);
    CRect place(rect);
    place.OffsetRect(-offsetX, -offsetY);
    if (!editor->Create(kEditStyle, place, editParent, kEditId)) {
        // On a failed create the pointer is dropped, so the next MouseItemIn tries again.
        editor->deleteLater();
        editor = nullptr;
    }
    return 0;
}

void CDirectUIItemEdit::ParseToolbar(CToolBar*) {}

void CDirectUIItemEdit::OnDraw(CDC* dc, CRect itemRect, CImageList*, int, int, int, CWnd*)
{
    itemRect.left += kItemInset;
    itemRect.right -= kItemInset;
    rect = itemRect;
    dc->Draw3dRect(&itemRect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    CRect field(itemRect);
    field.DeflateRect(1, 1);
    // The fill lies halfway between the face colour and white.
    dc->FillSolidRect(&field, CDirectUIGroup::MakeXPColor(GetSysColor(COLOR_BTNFACE), kFieldLightening));
    CRect textRect(field);
    textRect.DeflateRect(1, 1);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CFont* oldFont = dc->SelectObject(&TaskPaneFont());
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &textRect, DT_SINGLELINE);
    dc->SelectObject(oldFont);
}
