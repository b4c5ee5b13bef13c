#pragma once

#include "ContactListTheme.h"
#include "TreeNode.h"
#include "XmlElement.h"

#include "CtrlKeyChord.h"
#include "Font.h"
#include "Wnd.h"
#include "XImage.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct UiSettings;
class CButton;
class CComboBox;
class QComboBox;
class QScrollBar;

// The main window's owner-drawn contact list: a tree of groups, meta-contacts and contacts that it sorts, filters,
// lays out and paints through its theme, with keyboard and mouse selection, incremental search by typed prefix, a
// filter bar (Ctrl+F) and its own scroll bar. Clicks reach the owner through the notification callback.
// The look-ups by key and contact and the collection of selected items take the list's lock; everything else runs on
// the user-interface thread, the only one that touches the list.
class CContactCtrl : public CWnd
{
public:
    static const QString kWindowClass;

    // Display flags.
    static constexpr int kShowAvatars = 0x1;
    static constexpr int kAvatarsOnlyAvailable = 0x2;
    static constexpr int kShowDescriptions = 0x4;
    static constexpr int kAvatarAtTop = 0x8;
    static constexpr int kAvatarFrame = 0x80;
    static constexpr int kShiftDescriptions = 0x100;
    static constexpr int kAfterNameIconsRight = 0x200;
    static constexpr int kLimitDescriptionLines = 0x400;
    static constexpr int kAvatarsOnlySelected = 0x800;

    // Control ids of the children.
    static constexpr UINT kNetworkCombo = 3301;
    static constexpr UINT kAccountCombo = 3302;
    static constexpr UINT kFilterOk = 3303;
    static constexpr UINT kScrollBar = 10000;
    static constexpr UINT_PTR kSearchTimer = 1001;
    static constexpr UINT kSearchTimeoutMs = 7000;

    // (items concerned, parent window, mouse message, icon slot under the cursor or null, 0, 0).
    using NotifyCallback =
        std::function<void(std::vector<CTreeNode*>& items, CWnd* parent, UINT message, CIconSet* icon, WPARAM, LPARAM)>;
    // Told before an item is freed, so that nothing keeps a link to it.
    using ItemListener = std::function<void(CTreeNode* item)>;
    // Lends an image to the hint tool-tip: the number a tip's "<ximage handle=...>" names it by; 0 for none.
    using ImageLender = std::function<uint64_t(const CxImage* image)>;
    // Called for every item of EnumItems; nonzero stops the walk.
    using EnumItemsCallback = std::function<intptr_t(zaqContact* contact, uintptr_t userValue)>;

    CContactCtrl();
    ~CContactCtrl() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // Tree operations.
    CTreeNode* AddGroup(const QString& key, const QString& parentKey, const QString& displayName);
    CTreeNode* AddContact(zaqContact* record);
    void MoveItem(CTreeNode* item, CTreeNode* oldParent, CTreeNode* newParent);
    void DeleteItem(CTreeNode* item, bool repaint);
    int DeleteProtocolItems(const QString& netClass, int32_t netId);
    int SetProtocolOffline(const QString& netClass, int32_t netId);
    CTreeNode* FindItemByKey(const QString& key);
    CTreeNode* FindContact(const QString& contactId, const QString& netClass);
    void GetSelectedItems(std::vector<CTreeNode*>& items);
    int EnumItems(const EnumItemsCallback& callback, uintptr_t userValue);
    void FillContactCombo(QComboBox* combo);
    void FillGroupCombo(QComboBox* combo);
    static CTreeNode* PickMetaSubcontact(CTreeNode* first, CxImage** avatar = nullptr);
    // True while `item` is an item of this list (the root excluded): a handle from outside is checked with it.
    bool IsLiveItem(const void* item) const;
    CTreeNode* Root() const { return m_pRoot.get(); }
    void SortItems();

    // Look.
    void SetTextFont(int pointSize, bool bold, bool italic, const QString& faceName, int quality);
    void SetBackgroundImage(const CxImage* image);
    void SetLogoImage(const CxImage* image);
    void LoadTheme();
    // The options window's settings: display flags and the line limit of descriptions; repaints.
    void SetDisplayOptions(int flags, int lineLimit);
    int DisplayFlags() const { return m_nFlags; }
    // The display flags that the user-interface settings ask for ("UI/Avatars", "UI/DescEnable" and the others).
    static int DisplayFlagsOf(const UiSettings& settings);
    int LineLimit() const { return m_nLineLimit; }
    CContactListTheme& Theme() { return m_theme; }

    // Expanded state of groups and meta-contacts, ".db/groups.xml" in the profile folder.
    void LoadGroupState();
    void SaveGroupState();
    // The saved state of a group ("group") or meta-contact ("meta"): expanded when there is no entry.
    bool SavedExpanded(const QString& element, const QString& id);

    void SetNotifyCallback(NotifyCallback callback) { m_notify = std::move(callback); }
    void SetItemListener(ItemListener listener) { m_itemListener = std::move(listener); }

    // Hints, in the tip markup. Texts from protocols and peers are escaped; images are named by lent numbers.
    // The hint at a point of the client area: the hint of the icon there, else the item's; empty without an item.
    QString BuildHint(const QPoint& point, const ImageLender& lend);
    QString BuildContactHint(CTreeNode* item, const ImageLender& lend);
    QString BuildGroupHint(CTreeNode* group);
    QString BuildMetaHint(CTreeNode* meta, const ImageLender& lend);

    // The item under a point of the client area, or null.
    CTreeNode* HitTest(const QPoint& point) const;
    // The first icon slot of the item whose hit rectangle holds the point, or null.
    static CIconSet* IconAt(CTreeNode* item, const QPoint& point);
    void SetExpanded(CTreeNode* item, bool expanded);

    const QString& SearchText() const { return m_strSearch; }
    bool SearchFound() const { return m_bFound; }
    bool FilterBarShown() const { return m_bFilterShown; }
    void ShowFilterBar(bool show);
    QString NetworkFilter() const { return m_strNetFilter; }
    int32_t AccountFilter() const { return m_nAccountFilter; }
    // Paints the whole list into `image` as a paint of the window does.
    void PaintInto(QImage& image);
    // The number of available items among a group's children, and the counter text "(available/all)".
    static int CountAvailable(CTreeNode* group);
    int ScrollPosition() const { return m_nScrollPos; }

    // Input as the window receives it (public for the owner and tests).
    void OnChar(UINT character);
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnVScroll(UINT code, UINT position, QWidget* scrollBar) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    UINT OnGetDlgCode() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool event(QEvent* event) override;

private:
    struct LayoutContext;

    CTreeNode* NewItem(CTreeNode* parent);
    void AppendChild(CTreeNode* parent, CTreeNode* item);
    void Unlink(CTreeNode* item);
    void DeleteChildren(CTreeNode* item);
    void FreeItem(CTreeNode* item);
    void IndexKey(CTreeNode* item, bool add);
    CTreeNode* FindUnnamedGroup() const;
    template <typename Predicate> void Collect(CTreeNode* first, Predicate predicate, std::vector<CTreeNode*>& out);
    void SortChildren(CTreeNode* parent);
    void SortSiblings(CTreeNode* parent);
    void SortFirstLevel();
    void SortWaitingItems();
    void Notify(std::vector<CTreeNode*>& items, UINT message, CIconSet* icon);
    void NotifyOne(CTreeNode* item, UINT message, CIconSet* icon);
    void ClearSelection(CTreeNode* first);
    CTreeNode* FirstSelected(CTreeNode* first) const;
    void EndSearch();
    void MoveSelection(UINT key);
    void ScrollIntoView(CTreeNode* item);
    bool LeftOutByFilter(const CTreeNode* item) const;
    void RefreshMetaContacts();

    // Painting.
    void Paint(CDC& dc, const QRect& client);
    int LayoutItems(CDC& dc, CTreeNode* first, int x, int& y, const QRect& client);
    bool DrawItems(CDC& dc, CTreeNode* first, int bottom);
    void DrawItem(CDC& dc, CTreeNode* item);
    void DrawIcons(CDC& dc, CTreeNode* item, CTreeNode* source, int side);
    void DrawEmptyNotice(CDC& dc, const QRect& client);
    void DrawFilterPanel(CDC& dc, const QRect& client);
    void DrawSearchBox(CDC& dc, const QRect& client);
    bool AvatarShown(const CTreeNode* item) const;
    void UpdateScrollBar();
    bool LaidOut(const CTreeNode* item) const;
    bool RowsFill(const CTreeNode* first, int& height) const;
    void ShowScrollBarForLongList();
    void PlaceFilterBar();
    void FillNetworkCombo();
    void FillAccountCombo();
    void ApplyFilter();
    int ScrollBarWidth() const;
    void ScrollTo(int position);

    // A key with its hash, so that the index does not hash every key again when it grows.
    struct HashedKey
    {
        explicit HashedKey(const QString& key) : text(key), hash(qHash(key)) {}
        bool operator==(const HashedKey& other) const { return hash == other.hash && text == other.text; }
        friend size_t qHash(const HashedKey& key, size_t seed) { return key.hash ^ seed; }

        QString text;
        size_t hash;
    };
    // The items that share a key; most keys name one item, which is then found without walking the tree.
    struct KeyedItems
    {
        CTreeNode* first = nullptr;
        std::vector<CTreeNode*> others;
    };

    std::unique_ptr<CTreeNode> m_pRoot;
    // Every item below the root, for checking handles from outside.
    QSet<const void*> m_liveItems;
    // The meta-contacts among them: each paint brings them up to date with their sub-contacts.
    QSet<CTreeNode*> m_metaContacts;
    // Items whose children are not sorted yet: the first paint on the screen sorts only what it shows.
    QSet<CTreeNode*> m_waitingForSort;
    bool m_bPaintedOnScreen = false;
    QHash<HashedKey, KeyedItems> m_keyIndex;
    mutable std::recursive_mutex m_lock;
    bool m_bDirty = true;
    QString m_strSearch;
    bool m_bFound = false;
    QString m_strNetFilter;
    int32_t m_nAccountFilter = 0;
    bool m_bFilterShown = false;
    CCtrlKeyChord m_ctrlKeys;
    CComboBox* m_pNetworkCombo = nullptr;
    CComboBox* m_pAccountCombo = nullptr;
    CButton* m_pFilterOk = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    int m_nScrollPos = 0;
    int m_nTotalHeight = -1;
    int m_nLastLayoutHeight = 0;
    CFont m_normalFont;
    CFont m_strikeFont;
    CFont m_italicFont;
    CFont m_smallFont;
    int m_nFlags = kShowAvatars | kShowDescriptions;
    int m_nLineLimit = 0;
    CContactListTheme m_theme;
    CXmlElement m_groupState;
    CxImage m_background;
    CxImage m_logo;
    NotifyCallback m_notify;
    ItemListener m_itemListener;
    int m_nLineHeight = 24;
    int m_nTopOffset = 4;
    int m_nIndent = 8;
};
