/*
 * Keeps the tool records of each window in a map from window handle to a vector in insertion
 * order. A record is identified within its window by its rectangle: adding one with an equal
 * rectangle replaces it. A window's entry exists only while it has at least one record, so
 * HasTools is a plain lookup. FindTool relies on IsWholeWindowTool to answer without testing the
 * point.
 */
#include "UIToolRegistry.h"

#include <algorithm>

void CUIToolRegistry::AddTool(HWND window, const tagUITOOLTIP_INFO& info)
{
    // The indexing operator creates an empty list for a new window, which the append below then
    // fills.
    std::vector<tagUITOOLTIP_INFO>& list = m_tools[window];
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&info](const tagUITOOLTIP_INFO& tool) { return tool.rect == info.rect; });
    if (same != list.end())
        *same = info;
    else
        list.push_back(info);
}

// Finds the first record in insertion order whose id matches; duplicates after it are never found.
// An unknown window or id leaves `info` untouched and answers false.
bool CUIToolRegistry::GetToolInfo(tagUITOOLTIP_INFO& info, HWND window, UINT id) const
{
    const auto found = m_tools.find(window);
    if (found == m_tools.end())
        return false;
    for (const tagUITOOLTIP_INFO& tool : found->second) {
        if (tool.toolId == id) {
            info = tool;
            return true;
        }
    }
    return false;
}

bool CUIToolRegistry::GetToolInfo(tagUITOOLTIP_INFO& info, HWND window, const CRect& rect) const
{
    const auto found = m_tools.find(window);
    if (found == m_tools.end())
        return false;
    for (const tagUITOOLTIP_INFO& tool : found->second) {
        if (tool.rect == rect) {
            info = tool;
            return true;
        }
    }
    return false;
}

void CUIToolRegistry::RemoveTool(HWND window, const CRect* rect)
{
    const auto found = m_tools.find(window);
    if (found == m_tools.end())
        return;
    // A null rectangle drops every record of the window at once.
    if (rect == nullptr) {
        m_tools.erase(found);
        return;
    }
    std::vector<tagUITOOLTIP_INFO>& list = found->second;
    const auto same =
        std::find_if(list.begin(), list.end(), [rect](const tagUITOOLTIP_INFO& tool) { return tool.rect == *rect; });
    if (same == list.end())
        return;
    // Removing the last record erases the window's entry, so HasTools turns false and the map
    // holds no empty lists.
    if (list.size() == 1)
        m_tools.erase(found);
    else
        list.erase(same);
}

void CUIToolRegistry::RemoveAll()
{
    m_tools.clear();
}

bool CUIToolRegistry::HasTools(HWND window) const
{
    return m_tools.count(window) != 0;
}

// True only for exactly one record with an empty rectangle. Two records where one is empty do not
// count.
bool CUIToolRegistry::IsWholeWindowTool(HWND window) const
{
    const auto found = m_tools.find(window);
    return found != m_tools.end() && found->second.size() == 1 && found->second.front().rect.IsRectEmpty();
}

bool CUIToolRegistry::FindTool(HWND window, const CPoint& client, tagUITOOLTIP_INFO& info) const
{
    const auto found = m_tools.find(window);
    if (found == m_tools.end())
        return false;
    const std::vector<tagUITOOLTIP_INFO>& list = found->second;
    // A whole-window tool matches any point, even one outside the window.
    if (IsWholeWindowTool(window)) {
        info = list.front();
        return true;
    }
    // Otherwise the first rectangle in insertion order that contains the point wins where
    // rectangles overlap.
    for (const tagUITOOLTIP_INFO& tool : list) {
        if (tool.rect.PtInRect(client)) {
            info = tool;
            return true;
        }
    }
    return false;
}
