/*
 * Checks CUIToolRegistry, which keeps an ordered list of tagUITOOLTIP_INFO records for each
 * window. Records can be found by id, by rectangle or by point; a record with an equal rectangle
 * replaces the old one in place, and an empty rectangle covers the whole window only while it is
 * the window's only record. Records can be removed by rectangle or all at once. Tool builds the
 * records with only id, rectangle and text set.
 */
#include "UIToolRegistry.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

tagUITOOLTIP_INFO Tool(UINT id, const CRect& rect, const QString& text)
{
    tagUITOOLTIP_INFO info;
    info.toolId = id;
    info.rect = rect;
    info.text = text;
    return info;
}

} // namespace

TEST(ToolRegistry, EqualRectangleReplacesInPlaceOtherRectanglesAppend)
{
    QWidget window;
    CUIToolRegistry tools;
    tools.AddTool(&window, Tool(1, CRect(0, 0, 10, 10), QStringLiteral("a")));
    tools.AddTool(&window, Tool(2, CRect(0, 0, 20, 20), QStringLiteral("b")));
    // Tool 3 has the same rectangle as tool 1, so it replaces tool 1 instead of being appended.
    tools.AddTool(&window, Tool(3, CRect(0, 0, 10, 10), QStringLiteral("c")));

    tagUITOOLTIP_INFO info;
    EXPECT_FALSE(tools.GetToolInfo(info, &window, 1u)) << "replaced";
    ASSERT_TRUE(tools.GetToolInfo(info, &window, CRect(0, 0, 10, 10)));
    EXPECT_EQ(info.toolId, 3u);
    EXPECT_EQ(info.text, QStringLiteral("c"));
    // (5, 5) lies in both (0, 0, 10, 10) and (0, 0, 20, 20). The first record in list order wins,
    // and that is tool 3 at tool 1's old place.
    ASSERT_TRUE(tools.FindTool(&window, CPoint(5, 5), info));
    EXPECT_EQ(info.toolId, 3u) << "the replacing record keeps the first place, before the larger rectangle";
    ASSERT_TRUE(tools.FindTool(&window, CPoint(15, 15), info));
    EXPECT_EQ(info.toolId, 2u);
    // Rectangles are half-open: (20, 20) is on the right and bottom edges of the larger one, so
    // nothing matches.
    EXPECT_FALSE(tools.FindTool(&window, CPoint(20, 20), info)) << "right and bottom edges are outside";
}

TEST(ToolRegistry, WholeWindowToolOnlyWhenItIsTheOnlyOne)
{
    QWidget window;
    CUIToolRegistry tools;
    tools.AddTool(&window, Tool(1, CRect(), QStringLiteral("whole")));
    tagUITOOLTIP_INFO info;
    // As the window's only tool, the empty rectangle matches any point, even one outside the
    // window, such as a negative y.
    EXPECT_TRUE(tools.FindTool(&window, CPoint(500, -3), info)) << "anywhere over the window";
    EXPECT_TRUE(tools.IsWholeWindowTool(&window));

    tools.AddTool(&window, Tool(2, CRect(0, 0, 10, 10), QStringLiteral("part")));
    // With a second tool added, the empty rectangle matches nothing, so (500, 5) finds no tool.
    EXPECT_FALSE(tools.FindTool(&window, CPoint(500, 5), info));
    ASSERT_TRUE(tools.FindTool(&window, CPoint(5, 5), info));
    EXPECT_EQ(info.toolId, 2u) << "the empty rectangle never matches in a longer list";
}

TEST(ToolRegistry, RemovingTools)
{
    QWidget first;
    QWidget second;
    CUIToolRegistry tools;
    tools.AddTool(&first, Tool(1, CRect(0, 0, 10, 10), QStringLiteral("a")));
    tools.AddTool(&second, Tool(1, CRect(0, 0, 10, 10), QStringLiteral("a")));
    tools.AddTool(&second, Tool(2, CRect(10, 0, 20, 10), QStringLiteral("b")));

    const CRect other(1, 1, 2, 2);
    // A rectangle that matches no record removes nothing.
    tools.RemoveTool(&first, &other);
    EXPECT_TRUE(tools.HasTools(&first)) << "no record matches: nothing happens";
    const CRect only(0, 0, 10, 10);
    tools.RemoveTool(&first, &only);
    EXPECT_FALSE(tools.HasTools(&first)) << "the only record goes with its window";

    // Removing by rectangle from the second window takes only tool 1. Tool 2 has a different
    // rectangle, so it stays.
    tools.RemoveTool(&second, &only);
    tagUITOOLTIP_INFO info;
    EXPECT_TRUE(tools.GetToolInfo(info, &second, 2u));
    EXPECT_FALSE(tools.GetToolInfo(info, &second, 1u));
    // A null rectangle removes every record of the window.
    tools.RemoveTool(&second, nullptr);
    EXPECT_FALSE(tools.HasTools(&second));
}
