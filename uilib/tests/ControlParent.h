#pragma once

#include "Color.h"
#include "ImageList.h"
#include "Wnd.h"
#include "ImagePixels.h"

#include <QImage>
#include <QTest>

#include <utility>
#include <vector>

// A top-level window for controls under test: it records every WM_COMMAND its children send (id, code) and paints
// its client area in one colour.
class ControlParent : public CWnd
{
public:
    explicit ControlParent(COLORREF color = RGB(0xC0, 0x40, 0x40)) : m_color(color)
    {
        Create(QString(), QString(), WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0);
    }

    void Show()
    {
        ShowWindow(SW_SHOW);
        activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(this);
    }
    int Count(UINT id, UINT code) const
    {
        int count = 0;
        for (const auto& command : commands)
            count += command.first == id && command.second == code;
        return count;
    }

    std::vector<std::pair<UINT, UINT>> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, m_color);
        return TRUE;
    }

private:
    COLORREF m_color;
};

// Appends a picture to an image list of its size.
inline int AddImage(CImageList& images, const QImage& image)
{
    CBitmap bitmap;
    bitmap.CreateFromImage(image);
    return images.Add(&bitmap, CLR_NONE);
}

// What a window shows, as 0xAARRGGBB pixels.
inline QImage Shown(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}
