#pragma once

#include "StatusCtrlTheme.h"

#include "Wnd.h"

#include <QFont>
#include <QPointer>

#include <functional>

class QFontMetrics;
class QPainter;
class QPlainTextEdit;

// The box at the top of the main window that shows the user's own presence: the overall status's icon, the profile's
// name and the current description, the status button that opens the status menu and, expanded, the profile's
// avatar and a text box whose text Enter sends to every account as the description. Paints itself entirely from its
// theme. User-interface thread only.
class CStatusCtrl : public CWnd
{
public:
    static const QString kWindowClass;
    static constexpr int kCollapsedHeight = 32;
    static constexpr int kExpandedHeight = 108;
    static constexpr UINT kDescriptionEdit = 1001;
    static constexpr int kDescriptionLimit = 1024;

    // Opens the status menu at a point in screen coordinates.
    using MenuOpener = std::function<void(const QPoint& screenPoint)>;

    // Registers the window class once; a failed registration throws the resource exception.
    CStatusCtrl();
    ~CStatusCtrl() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Reads the theme from the profile's "userTheme/", else from the program's "theme/".
    void LoadTheme();
    // Both fonts (bold and normal) in the face and point size; makes the text box the first time.
    void SetFont(const QString& face, int pointSize);
    // Collapses or expands the box, keeping its width; expanded, the text box gets the current description. The
    // parent lays itself out again.
    void ToggleExpanded();

    void SetMenuOpener(MenuOpener opener) { m_menuOpener = std::move(opener); }
    // The window that gets the focus when a click leaves the box collapsed (the contact list).
    void SetCollapsedFocus(QWidget* window) { m_pCollapsedFocus = window; }

    bool IsCollapsed() const { return m_bCollapsed; }
    CStatusCtrlTheme& Theme() { return m_theme; }
    QPlainTextEdit* DescriptionEdit() const { return m_pEdit; }
    // The hot areas at the current width, in client coordinates.
    QRect StatusButtonRect() const;
    QRect DescriptionBarRect() const;
    // The whole picture at the current size, as a paint makes it.
    void Paint(QPainter& painter);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateEdit();
    void PlaceEdit();
    void FocusAfterClick();
    void SendDescription();
    bool OnEditKey(QKeyEvent* event);
    void KeepWithinLimit();
    void PaintStatusIcon(QPainter& painter) const;
    void PaintTexts(QPainter& painter, const ContactColorSet& bar) const;
    void PaintExpanded(QPainter& painter) const;

    CStatusCtrlTheme m_theme;
    QFont m_fontBold;
    QFont m_fontNormal;
    QPlainTextEdit* m_pEdit = nullptr;
    bool m_bCollapsed = false;
    bool m_bHoverButton = false;
    bool m_bHoverBar = false;
    bool m_bPressedButton = false;
    bool m_bPressedBar = false;
    MenuOpener m_menuOpener;
    QPointer<QWidget> m_pCollapsedFocus;
};

// What the collapsed box shows after the profile's name: " - " and the description on one line, ended with an
// ellipsis when it is wider than `width`.
QString CollapsedDescriptionText(const QFontMetrics& metrics, const QString& description, int width);
