/*
 * Lays out a small form through CFormRows, with a prompt line, a password field, a file field with
 * a browse button, and the OK and Cancel pair. It then checks where each produced control lands
 * and which id, text and style it carries.
 */
#include "FormRows.h"

#include "Button.h"
#include "Messages.h"

#include <gtest/gtest.h>

// The rows stand one below the other inside the margin, in the order given (the tab order), each field's edit right
// of its label and up to the right margin or the browse button, and OK and Cancel side by side below the last row.
TEST(FormRows, RowsStacinsideTheMarginWithOkAndCancelBelowThem)
{
    const QSize form(420, 170);
    // The inside rectangle is the form less a 10-pixel margin on each side: it starts at 10,10 and
    // measures 400×150, so in QRect's inclusive terms its right edge is 409 and its bottom 159.
    const QRect inside(10, 10, form.width() - 20, form.height() - 20);
    // 100 is the label width, and every field label comes out exactly that wide, as the label
    // check below shows.
    const std::vector<TemplateControl> controls = CFormRows(form, 100)
                                                      .Line(7, QStringLiteral("Prompt"))
                                                      .Field(QStringLiteral("User:"), 8, ES_PASSWORD)
                                                      .FileField(QStringLiteral("File:"), 9, 10)
                                                      .WithOkCancel();
    // There are eight controls: the line; the plain field's label and edit; the file field's
    // label, edit and browse button; then OK and Cancel. The indices below rely on this order.
    ASSERT_EQ(controls.size(), 8u);
    for (const TemplateControl& control : controls)
        EXPECT_TRUE(inside.contains(control.rect)) << control.id << " " << qPrintable(control.text);

    const TemplateControl& line = controls[0];
    EXPECT_EQ(line.id, 7u);
    EXPECT_EQ(line.rect.width(), inside.width());

    const TemplateControl& label = controls[1];
    const TemplateControl& edit = controls[2];
    EXPECT_EQ(label.text, QStringLiteral("User:"));
    EXPECT_GT(label.rect.top(), line.rect.bottom());
    EXPECT_EQ(label.rect.width(), 100);
    EXPECT_EQ(edit.id, 8u);
    EXPECT_EQ(edit.kind, ControlClass::LineEdit);
    EXPECT_EQ(edit.style, ES_PASSWORD);
    // QRect's right() is inclusive, so the edit starts on the first pixel after the label, with no
    // gap.
    EXPECT_EQ(edit.rect.left(), label.rect.right() + 1);
    EXPECT_EQ(edit.rect.top(), label.rect.top());
    EXPECT_EQ(edit.rect.right(), inside.right());

    // Index 3 is the file field's label, which is not checked on its own.
    const TemplateControl& fileEdit = controls[4];
    const TemplateControl& browse = controls[5];
    EXPECT_GT(fileEdit.rect.top(), edit.rect.bottom());
    EXPECT_EQ(fileEdit.id, 9u);
    EXPECT_EQ(browse.id, 10u);
    EXPECT_EQ(browse.text, QStringLiteral("Browse..."));
    EXPECT_GT(browse.rect.left(), fileEdit.rect.right());
    EXPECT_EQ(browse.rect.right(), inside.right());
    EXPECT_EQ(browse.rect.top(), fileEdit.rect.top());

    const TemplateControl& ok = controls[6];
    const TemplateControl& cancel = controls[7];
    EXPECT_EQ(ok.id, UINT(IDOK));
    EXPECT_EQ(ok.style, BS_DEFPUSHBUTTON);
    EXPECT_EQ(cancel.id, UINT(IDCANCEL));
    EXPECT_EQ(cancel.style, 0u);
    EXPECT_GT(ok.rect.top(), browse.rect.bottom());
    EXPECT_EQ(ok.rect.top(), cancel.rect.top());
    EXPECT_GT(cancel.rect.left(), ok.rect.right());
    EXPECT_EQ(cancel.rect.right(), inside.right());
    EXPECT_EQ(cancel.rect.bottom(), inside.bottom());
}
