/*
 * Tests the control through real Qt events with the editor library loaded. They cover construction
 * by class name, messages, the order in which the owner's filter, the editor and the parent see
 * keys, and the notices and context menus raised from the editor.
 */
#include "InkwellControl.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(Inkwell, TemplatesMakeTheEditorByItsClassOnly)
{
    QWidget parent;
    // Declared after the parent, the unique pointer deletes the child first, so the parent does
    // not delete it a second time.
    std::unique_ptr<CInkwellControl> editor(
        CInkwellControl::CreateForClass(QStringLiteral("A7A0B242-211B-424c-96E0-73D31C1A2436"), &parent));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), &parent);
    EXPECT_EQ(CInkwellControl::CreateForClass(QStringLiteral("Edit"), &parent), nullptr);
}

TEST(Inkwell, MessagesReachTheEditorAndKeysTheOwnerFirst)
{
    CInkwellControl editor;
    // With the UTF-8 code page set, SCI_GETTEXTLENGTH counts bytes, which is why the expected
    // lengths are QByteArray byte counts.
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
    // keyClick sends a press and a release, but the filter sees presses only, so each click adds
    // one entry.
    QTest::keyClick(&editor, Qt::Key_Tab);
    QTest::keyClick(&editor, Qt::Key_A);
    EXPECT_EQ(offered, (std::vector<int>{Qt::Key_Tab, Qt::Key_A}));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH), static_cast<long>(QByteArray("żółwa").size()))
        << "the consumed Tab added nothing, the letter went in";
}

namespace {

// A window that counts the key presses reaching it.
class CKeyCountingParent : public QWidget
{
public:
    int presses = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return QWidget::event(event);
    }
};

} // namespace

TEST(Inkwell, EachKeyReachesTheOwnerOnceAndTheParentOnlyWhenTheEditorLeavesIt)
{
    // Keys come to the editor's own widget when typed (it has the focus), or to the window when sent to it.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "sent to the window");
        CKeyCountingParent parent;
        auto* editor = new CInkwellControl(&parent);
        int offered = 0;
        editor->SetKeyFilter([&](QKeyEvent*) {
            ++offered;
            return false;
        });
        // The focus proxy is the editor's own widget, which is where typed keys arrive; the
        // control itself forwards what is sent to it.
        QWidget* target = typed ? editor->focusProxy() : editor;
        ASSERT_NE(target, nullptr);

        QTest::keyClick(target, Qt::Key_A);
        EXPECT_EQ(offered, 1);
        EXPECT_EQ(parent.presses, 0) << "the editor took the letter";
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH), 1);

        // The editor refuses F5. When the key is sent to the window, a count of 1 rather than 2
        // shows the control did not pass it on a second time.
        QTest::keyClick(target, Qt::Key_F5);
        EXPECT_EQ(offered, 2);
        EXPECT_EQ(parent.presses, 1) << "the key the editor leaves goes on to the parent, once";
    }
}

TEST(Inkwell, TheEditorsNoticesAndContextMenusComeFromTheWindow)
{
    CInkwellControl editor;
    QSignalSpy added(&editor, &CInkwellControl::SCN_CHARADDED);
    QTest::keyClick(&editor, Qt::Key_B);
    ASSERT_EQ(added.size(), 1);
    // keyClick without modifiers types the lower-case letter, so the notice carries 'b'.
    EXPECT_EQ(added.at(0).at(0).toInt(), 'b');

    std::vector<std::pair<QPoint, bool>> asked;
    editor.SetContextMenuHandler([&](const QPoint& at, bool keyboard) { asked.emplace_back(at, keyboard); });
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(1, 2), QPoint(11, 12));
    // Sent straight to the editor's widget, the request reaches the handler with the global point
    // rather than the local one, and with true for a keyboard request.
    QCoreApplication::sendEvent(editor.focusProxy(), &byKey);
    EXPECT_EQ(asked, (std::vector<std::pair<QPoint, bool>>{{QPoint(11, 12), true}}));
}
