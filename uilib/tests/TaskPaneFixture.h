#pragma once

#include "TaskPaneDrawing.h"
#include "WndDirectUI.h"

#include "System.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A window that records the commands it receives; a command with an lParam carries a QString* it owns.
class CommandRecorder : public CWnd
{
public:
    struct Command
    {
        WPARAM wParam;
        LPARAM lParam;
        QString argument;
    };

    CommandRecorder()
    {
        OnMessage(WM_COMMAND, [this](WPARAM wParam, LPARAM lParam) {
            QString argument;
            if (takesArguments && lParam != 0) {
                const std::unique_ptr<QString> owned(reinterpret_cast<QString*>(lParam));
                argument = *owned;
            }
            commands.push_back(Command{wParam, lParam, argument});
            return LRESULT(0);
        });
    }

    bool takesArguments = false;
    std::vector<Command> commands;
};

// A 300 x 400 pane in a shown top-level window that records the commands of link rows.
class TaskPane : public testing::Test
{
protected:
    static constexpr int kPaneWidth = 300;
    static constexpr int kPaneHeight = 400;

    void SetUp() override
    {
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, kPaneWidth + 20, kPaneHeight + 20), nullptr, 0);
        ASSERT_TRUE(pane.Create(CRect(0, 0, kPaneWidth, kPaneHeight), &parent, 100));
        parent.ShowWindow(SW_SHOW);
    }

    QImage Paint() { return pane.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    void Move(int x, int y) { pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y)
    {
        Move(x, y);
        pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    const int caption = GetSystemMetrics(SM_CYCAPTION);
    // The height of a command link, and the step of page and wheel scrolling.
    const int step = MulDiv(GetSystemMetrics(SM_CYMENU), 9, 8);
    CommandRecorder parent;
    CWndDirectUI pane;
};
