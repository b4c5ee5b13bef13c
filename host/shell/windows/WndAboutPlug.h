#pragma once

#include "Dialog.h"

#include "zaq/zaqAbout.h"

// A plug-in's about box (dialog 160), modal: a banner with three lines and the plug-in's image, and a read-only body
// text. It takes over the record's image, which goes with the banner when the box is destroyed (or with the box when
// it never opened). The record and its strings are only read while the box opens.
class CWndAboutPlug : public CDialog
{
public:
    static constexpr UINT IDD = 160;
    static constexpr UINT IDC_BANNER = 1063;
    static constexpr UINT IDC_BODY = 1064;
    static constexpr int kBannerHeight = 96;

    explicit CWndAboutPlug(const zaqAboutInfo* info, CWnd* parent = nullptr);
    ~CWndAboutPlug() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    const zaqAboutInfo* m_pInfo;
    void* m_hImage;
    BOOL m_bBitmap;
};
