#pragma once

#include "UIButtonBase.h"

#include "Font.h"

#include <QString>

class CGraphEntry;
class CGraphManager;
class CProtocolManager;
class CTreeNode;
class CxImage;
class IChatHdrSource;

// The header above a conversation: the selected member's avatar, display name and description, and the account it
// is reached through (its status icon, an encryption mark and its user id), on a rounded panel. It paints everything
// in the background step. User-interface thread only.
class CUIChatHdr : public CUIButtonBase
{
public:
    // What one painting shows.
    struct Content
    {
        QString name;
        QString description;
        QString accountText;
        const CxImage* avatar = nullptr;         // null when the item has no valid avatar
        const CGraphEntry* statusIcon = nullptr; // the account's own status in its network's icon set
        const CGraphEntry* encryption = nullptr; // "IC/Encryption" when the account encrypts
    };

    CUIChatHdr();
    ~CUIChatHdr() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void SetSource(IChatHdrSource* source) { m_pSource = source; }

    // The name font (16 points, bold) and the small font (9 points) of `face`; smoothing 0 default, 1 antialiased,
    // 2 ClearType. Earlier fonts are deleted first.
    void CreateFonts(const QString& face, int smoothing);
    CFont& NameFont() { return m_nameFont; }
    CFont& SmallFont() { return m_smallFont; }

    // The content for `item` (null: an unknown contact); accounts and images come from the registries given, either
    // of which may be null.
    static Content ContentFor(const CTreeNode* item, const CProtocolManager* protocols, CGraphManager* images);

    DWORD OnDrawBackground(CDC* dc, CRect* rect) override;
    DWORD OnDrawBorder(CDC* dc, CRect* rect) override;
    void DrawTheText(CDC* dc, const QString& text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override;

private:
    void DrawPanel(CDC* dc, const CRect& rect) const;
    // The avatar at the left; answers where the texts start.
    int DrawAvatar(CDC* dc, const CRect& rect, const CxImage* avatar) const;
    void DrawTexts(CDC* dc, const CRect& rect, const Content& content, int textLeft);

    IChatHdrSource* m_pSource = nullptr;
    CFont m_nameFont;
    CFont m_smallFont;
    COLORREF m_background;
    COLORREF m_textColor;
};
