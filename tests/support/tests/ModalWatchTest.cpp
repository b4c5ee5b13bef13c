/*
 * Runs a dialog, a message box and a pop-up menu that nothing answers, and expects each to record
 * a failure naming its title and class. Each must then be closed, leaving no modal or pop-up
 * widget active for the next case.
 */
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <functional>

namespace {

// A modal window that nothing answers: each would keep its loop, and the test, waiting for ever without the watch.
struct UnansweredCase
{
    // Given to SCOPED_TRACE, so a failure tells which case it came from.
    const char* name;
    std::function<void()> run;
    // Text the recorded failure must contain: the title in quotes, the class, then "waited"; the
    // menu has no title, so only its class.
    const char* named;
};

TEST(ModalWatch, AModalWindowLeftUnansweredFailsTheTestWithItsNameAndIsClosed)
{
    const UnansweredCase cases[] = {
        {"dialog",
         [] {
             QDialog dialog;
             dialog.setWindowTitle(QStringLiteral("Nikt nie odpowie"));
             EXPECT_EQ(dialog.exec(), QDialog::Rejected);
         },
         "\"Nikt nie odpowie\" (QDialog) waited"},
        {"message box without an escape button",
         [] {
             QMessageBox box(QMessageBox::Question, QStringLiteral("Pytanie"), QStringLiteral("Tak?"),
                             QMessageBox::Yes | QMessageBox::No);
             // With no escape button, Escape cannot answer the box, and its result is left
             // unchecked.
             box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
             box.exec();
         },
         "\"Pytanie\" (QMessageBox) waited"},
        {"pop-up menu",
         [] {
             QMenu menu;
             menu.addAction(QStringLiteral("Otwórz"));
             EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
         },
         "(QMenu) waited"},
    };
    for (const UnansweredCase& unanswered : cases) {
        SCOPED_TRACE(unanswered.name);
        EXPECT_NONFATAL_FAILURE(unanswered.run(), unanswered.named);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

} // namespace
