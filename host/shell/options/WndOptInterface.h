#pragma once

#include "HostOptionsPage.h"

// The page of "ZAQ/Group/Interface" ("Interface", template 166): popups, the main window's kind and title, and the
// chat windows' switches. Saving applies the taskbar button, the always-on-top state and the title to the main
// window at once.
class CWndOptInterface : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 166;
    static constexpr UINT IDC_TN_NO_FULLSCREEN = 1070;
    static constexpr UINT IDC_TN_DISABLE = 1071;
    static constexpr UINT IDC_TN_AVATAR = 1072;
    static constexpr UINT IDC_TN_DESC = 1073;
    static constexpr UINT IDC_SCROLL_LOCK = 3116;
    static constexpr UINT IDC_HIDE_MINIMIZED = 3090;
    static constexpr UINT IDC_NO_TASKBAR = 3092;
    static constexpr UINT IDC_ALWAYS_ON_TOP = 3093;
    static constexpr UINT IDC_TITLE = 3095;
    static constexpr UINT IDC_NO_HEADER = 3094;
    static constexpr UINT IDC_NO_AUTO_CLEAR = 3096;
    static constexpr UINT IDC_REMOVE_ALL = 3098;
    static constexpr UINT IDC_PRELOAD_COUNT = 3101;
    static constexpr UINT IDC_PRELOAD_DAYS = 3102;
    static constexpr UINT IDC_TRAY_NOTICE = 3104;
    static constexpr UINT IDC_NO_BALLOON = 3105;

    explicit CWndOptInterface(CWnd* parent);

    void OptionsLoad() override;
    void OptionsSave() override;

    // The main window's title: the template with "%name%" replaced by the profile's name.
    static QString MainWindowTitle(const QString& titleTemplate, const QString& profileName);
    // The default of "IF/MainWindowTitle".
    static const QString kDefaultTitle;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyTaskbarRule();
    void ApplyBalloonRule();
    void ApplyPopupRule();
    void ApplyToMainWindow(bool noTaskbar, bool alwaysOnTop);
};
