#pragma once

#include "Brush.h"
#include "Dialog.h"
#include "Font.h"
#include "Pen.h"

#include "zaq/zaqNotify.h"

#include <QImage>
#include <QString>

class CTraySupport;

// One popup notification (dialog 143): a frameless window at the bottom-right corner of the screen that never takes
// the focus, with an optional 16 x 16 image, a title, an optional second line and an optional avatar. It sizes itself
// to its texts at the first paint, closes after 7.5 seconds, on a left click (telling the procedure event 1) or on a
// right click, and tells the procedure event 2 whenever it closes. The images are its own copies.
// User-interface thread only.
class CTrayTemplate : public CDialog
{
public:
    static constexpr UINT IDD = 143;
    static constexpr UINT_PTR kCloseTimer = 10;
    static constexpr UINT kLifetimeMs = 7500;
    static constexpr int kMaxWidth = 400;

    struct Content
    {
        QString title;
        QString text;
        QImage image;  // none when null
        QImage avatar; // none when null
        bool showText = false;
        bool showAvatar = false;
        zaqNotifyProc onClick = nullptr;
        void* userData = nullptr;
    };

    CTrayTemplate(CTraySupport* support, Content content, int32_t key);
    ~CTrayTemplate() override;

    BOOL OnInitDialog() override;
    int32_t Key() const { return m_nKey; }
    const Content& GetContent() const { return m_content; }
    // The procedure is forgotten when it lies in `module`, which is being released.
    void ForgetModuleProc(HMODULE module);

    // Registers template 143 with the host's templates.
    static void RegisterTemplate();

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnDestroy() override;

private:
    void SizeToContent(CDC& dc);
    void Paint(CDC& dc);
    int ContentWidth(CDC& dc);
    int AvatarWidth() const;
    void CallProc(int32_t event);
    void Close();

    CTraySupport* m_pSupport;
    Content m_content;
    int32_t m_nKey;
    bool m_bSized = false;
    CFont m_titleFont;
    CFont m_textFont;
    CBrush m_background;
    CPen m_frame;
};
