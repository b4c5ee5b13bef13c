#pragma once

#include "UIButtonBase.h"

#include <QString>

#include <cstdint>
#include <vector>

class CGraphEntry;

// A strip of small named icon items inside a conversation tab, painted left to right; the item named "separator"
// is a thin line. Each item shows one of two image-store pictures by its state. Items take part in mouse handling
// only when bit 0 of their flags is set, which items added through AddItem never have. User-interface thread only.
class CUICommandBar : public CUIButtonBase
{
public:
    static constexpr int kStateNormal = 0;
    static constexpr int kStateOn = 1;
    static constexpr int kStateHover = 2;
    static constexpr int kStatePressed = 3;
    static constexpr uint32_t kFlagMouse = 0x1;

    // Called with the item's user data and the mouse message (WM_LBUTTONDOWN, WM_LBUTTONUP).
    using ItemProc = void (*)(intptr_t userData, UINT message);

    struct Item
    {
        QString name;
        uint32_t flags = 0;
        ItemProc procedure = nullptr;
        CGraphEntry* imageOn = nullptr;    // state 1
        CGraphEntry* imageOther = nullptr; // every other state
        CRect rect;                        // written by each paint
        QString text1;
        QString text2;
        QString text3;
        QString text4;
        int32_t value1 = 0;
        int32_t value2 = 0;
        intptr_t userData = 0;
        int state = kStateNormal;
    };

    CUICommandBar();
    ~CUICommandBar() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // False when an item of that name exists; a null image leaves that image empty.
    bool AddItem(const QString& name, CGraphEntry* imageOther, CGraphEntry* imageOn);
    // 1 when an item has exactly that name (the first gets the state), else 0.
    int SetItemState(const QString& name, int state);

    const std::vector<Item>& Items() const { return m_items; }

    DWORD OnDrawBackground(CDC* dc, CRect* rect) override;
    DWORD OnDrawBorder(CDC* dc, CRect* rect) override;
    void DrawTheText(CDC* dc, const QString& text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override;

protected:
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    std::vector<Item> m_items;

private:
    void DrawItemHighlight(CDC* dc, const Item& item, const CRect& highlight) const;
};
