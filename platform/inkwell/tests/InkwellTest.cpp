#include "InkwellControl.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

TEST(Inkwell, TemplatesMakeTheEditorByItsClassOnly)
{
    QWidget parent;
    std::unique_ptr<CInkwellControl> editor(
        CInkwellControl::CreateForClass(QStringLiteral("A7A0B242-211B-424c-96E0-73D31C1A2436"), &parent));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), &parent);
    EXPECT_EQ(CInkwellControl::CreateForClass(QStringLiteral("Edit"), &parent), nullptr);
}

TEST(Inkwell, MessagesReachTheEditorAndKeysTheOwnerFirst)
{
    CInkwellControl editor;
    editor.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, "żółw");
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH), static_cast<long>(QByteArray("żółw").size()));

    std::vector<int> offered;
    editor.SetKeyFilter([&](QKeyEvent* event) {
        offered.push_back(event->key());
        return event->key() == Qt::Key_Tab;
    });
    editor.show();
    editor.setFocus();
    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(&editor, Qt::Key_Tab);
    QTest::keyClick(&editor, Qt::Key_A);
    EXPECT_EQ(offered, (std::vector<int>{Qt::Key_Tab, Qt::Key_A}));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH), static_cast<long>(QByteArray("żółwa").size()))
        << "the consumed Tab added nothing, the letter went in";
}
