#pragma once

#include "Rect.h"
#include "UiExport.h"
#include "WinDef.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

struct MSG;

// Tool-tip styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
// A balloon-shaped tip; tips on this platform keep the desktop's own shape.
constexpr DWORD TTS_BALLOON = 0x40;

// A tool-tip control: tools are areas of windows with a text each, shown as the desktop's tool tip when the pointer
// rests over them while the control is active. Qt's own tool-tip events reach the control through an event filter
// on the tools' windows, so relaying mouse messages only hides a shown tip when a button is pressed. Texts wider
// than the maximum width are broken into lines. User-interface thread only.
class ZAQUI_EXPORT CToolTipCtrl : public QObject
{
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;

    BOOL Create(QWidget* owner, DWORD style = 0);
    bool IsCreated() const { return m_bCreated; }
    DWORD GetStyle() const { return m_dwStyle; }

    void Activate(BOOL activate);
    bool IsActive() const { return m_bActive; }
    // A tool over `rect` of the window (its whole client area for null), found again by window and id.
    BOOL AddTool(QWidget* window, const QString& text, const RECT* rect = nullptr, UINT id = 0);
    void DelTool(QWidget* window, UINT id = 0);
    void UpdateTipText(const QString& text, QWidget* window, UINT id = 0);
    QString GetText(QWidget* window, UINT id = 0) const;
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    // The width in pixels beyond which tip texts break into lines (-1: none); answers the previous width.
    int SetMaxTipWidth(int width);
    int GetMaxTipWidth() const { return m_nMaxWidth; }
    void RelayEvent(MSG* msg);

    // The text as the tip shows it, broken into lines no wider than the maximum width.
    QString WrappedText(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool
    {
        QPointer<QWidget> window;
        UINT id;
        QString text;
        CRect rect;
        bool wholeClient;
    };

    Tool* Find(QWidget* window, UINT id);
    const Tool* Find(QWidget* window, UINT id) const;

    bool m_bCreated = false;
    bool m_bActive = true;
    DWORD m_dwStyle = 0;
    int m_nMaxWidth = -1;
    std::vector<Tool> m_tools;
};
