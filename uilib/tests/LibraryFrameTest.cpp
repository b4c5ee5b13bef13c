/*
 * Checks the library's plain exports, and that its module handle belongs to the library rather
 * than the program, so PNG resource 1000 is found there and loads as a 200 by 789 picture with
 * alpha.
 */
#include "Panelry.h"

#include "XImage.h"

#include <gtest/gtest.h>

TEST(LibraryFrame, PlainExportsAnswerTheirConstants)
{
    EXPECT_EQ(uiInitialize(), 1);
    const char16_t* version = uiGetVersionString();
    EXPECT_EQ(version, uiGetVersionString()) << "the same constant on every call";
    EXPECT_EQ(QString::fromUtf16(version), QStringLiteral("Pry.ZAQ v2.0"));
}

TEST(LibraryFrame, TheNavigationPictureIsPngResource1000OfTheLibrary)
{
    // The module that holds an exported function's code identifies the library itself.
    EXPECT_EQ(PanelryInstance(), ModuleFromAddress(reinterpret_cast<const void*>(&uiInitialize)));
    EXPECT_NE(PanelryInstance(), GetProgramModule());
    EXPECT_EQ(AfxFindResourceHandle(1000, RT_PNG), PanelryInstance());
    CxImage picture;
    ASSERT_TRUE(picture.LoadResource(PanelryInstance(), 1000));
    EXPECT_EQ(picture.GetWidth(), 200);
    EXPECT_EQ(picture.GetHeight(), 789);
    EXPECT_TRUE(picture.Image().hasAlphaChannel());
}
