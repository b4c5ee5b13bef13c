#pragma once

#include "UIToolTipInfo.h"

#include <map>
#include <vector>

// The tools of a tool-tip: for each window (ordered by handle), its records in the order they were added, no two with
// equal rectangles. Rectangles are in the window's client coordinates; a window whose only record has an empty
// rectangle has one tool covering it whole.
class CUIToolRegistry
{
public:
    // Overwrites the window's record with an equal rectangle (keeping its place), or appends.
    void AddTool(HWND window, const tagUITOOLTIP_INFO& info);
    // The first record of the window with the id, or with the rectangle.
    bool GetToolInfo(tagUITOOLTIP_INFO& info, HWND window, UINT id) const;
    bool GetToolInfo(tagUITOOLTIP_INFO& info, HWND window, const CRect& rect) const;
    // Removes the record with an equal rectangle (and the window with its last record), or without a rectangle
    // the window's whole list.
    void RemoveTool(HWND window, const CRect* rect);
    void RemoveAll();

    bool HasTools(HWND window) const;
    // The tool of the window at a point in its client coordinates: its one whole-window tool, or the first record
    // whose rectangle contains the point.
    bool FindTool(HWND window, const CPoint& client, tagUITOOLTIP_INFO& info) const;
    // Whether the window's one tool covers it whole, so that no client point is needed to find it.
    bool IsWholeWindowTool(HWND window) const;

private:
    std::map<HWND, std::vector<tagUITOOLTIP_INFO>> m_tools;
};
