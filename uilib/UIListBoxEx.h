#pragma once

#include "PanelryExport.h"

#include "ImageList.h"
#include "ListBox.h"

// The owner-drawn list box: each item may show an icon of the image list left of its word-wrapped text, may be
// disabled (grey, its double click kept from the parent) and carries a record of its own (value, pointer, image
// index, flags) in the control's data slot, which callers never see. Items move up, down, to the top and to the
// bottom with their records. Works on a list box that is owner-drawn with strings (variable or fixed height).
// User-interface thread only.
class PANELRY_EXPORT CUIListBoxEx : public CListBox
{
public:
    CUIListBoxEx();
    ~CUIListBoxEx() override;

    static int GetVersionI() { return 11; }
    static const char16_t* GetVersionC() { return u"1.1"; }

    int AddString(const QString& text, int image = -1);
    int InsertString(int index, const QString& text, int image = -1);
    int DeleteString(int index);
    int ReplaceString(int index, const QString& text, int image = -1);
    void ResetContent();
    // The item's value; 0 without a record, 0xFFFFFFFF for an invalid index.
    int SetItemData(int index, DWORD value);
    DWORD GetItemData(int index) const;
    // The item's pointer; null without a record, the pointer value -1 for an invalid index.
    int SetItemDataPtr(int index, void* data);
    void* GetItemDataPtr(int index) const;
    void SetImage(int index, int image, BOOL repaint = TRUE);
    void GetImage(int index, int* image) const;
    void EnableItem(int index, BOOL enable, BOOL repaint = TRUE);
    BOOL IsItemEnabled(int index) const;
    // The list is borrowed.
    void SetImageList(CImageList* images);
    // 0: the selection covers the icon too; 1: the area right of the icon; 2: the text only.
    void SetRowSelect(BYTE mode, BOOL repaint = TRUE);
    // Each answers the item's new index, or the given index when it did not move.
    int MoveUp(int index, BOOL select = TRUE);
    int MoveDown(int index, BOOL select = TRUE);
    int MoveTop(int index, BOOL select = TRUE);
    int MoveBottom(int index, BOOL select = TRUE);

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;

    virtual DWORD OnDrawTextBackground(int index, CDC* dc, CRect* item, CRect* text, BOOL disabled, BOOL selected,
                                       COLORREF color);
    virtual DWORD OnDrawIconBackground(int index, CDC* dc, CRect* item, CRect* icon, BOOL disabled, BOOL selected,
                                       COLORREF color);
    virtual DWORD OnDrawIcon(int index, CDC* dc, CRect* item, CRect* icon, int image, BOOL disabled, BOOL selected);

protected:
    void OnDestroy() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    BYTE m_byRowSelect = 0;
    // Borrowed.
    CImageList* m_pImageList = nullptr;
    int m_cxImage = 0;
    int m_cyImage = 0;

private:
    struct ItemRecord
    {
        DWORD dwValue = 0;
        void* pData = nullptr;
        int32_t nImage = -1;
        DWORD dwFlags = 0;
    };

    // The item's record; with `create`, one is made for an item without. Null for an invalid index.
    ItemRecord* Record(int index, bool create) const;
    int AttachRecord(int index, int image);
    void FreeRecord(int index);
    void FreeRecords();
    int Move(int from, int to, BOOL select);
    // The width of the icon column left of the texts; 0 without an image list.
    int IconAreaWidth() const;
};
