#pragma once

#include "TemplateControls.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// The template of the download's small question forms, row by row from the top: a line of text across the form,
// fields with their label on the left (and a "Browse..." button on the right where a file is asked for), and OK and
// Cancel at the bottom right. Rows are 24 pixels high, 6 pixels apart, inside a 10-pixel margin.
class CFormRows
{
public:
    CFormRows(QSize size, int labelWidth);

    // A text across the form; `id` 0 for one the dialog never changes.
    CFormRows& Line(UINT id, const QString& text = {});
    // A labelled line edit; ES_PASSWORD in `style` hides what is typed.
    CFormRows& Field(const QString& label, UINT editId, DWORD style = 0);
    // A labelled line edit for a file's path, with a "Browse..." button beside it.
    CFormRows& FileField(const QString& label, UINT editId, UINT browseId);

    // The rows so far with OK (the default button) and Cancel below them.
    std::vector<TemplateControl> WithOkCancel() const;

private:
    QRect NextRow(int left, int width);
    QRect LabelRect();

    QSize m_size;
    int m_labelWidth;
    int m_row = 0;
    std::vector<TemplateControl> m_controls;
};
