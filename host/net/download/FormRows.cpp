/*
 * Collects TemplateControl entries for small forms from the top down. Each Line, Field or
 * FileField call takes the next row through NextRow, so the order of calls is the order on screen.
 * WithOkCancel copies those rows and adds the buttons without changing the builder.
 */
#include "FormRows.h"

#include "Button.h"
#include "Messages.h"

namespace {

constexpr int kMargin = 10;
constexpr int kRowHeight = 24;
constexpr int kRowGap = 6;
constexpr int kButtonWidth = 80;

} // namespace

CFormRows::CFormRows(QSize size, int labelWidth) : m_size(size), m_labelWidth(labelWidth) {}

QRect CFormRows::NextRow(int left, int width)
{
    // Row n starts at 10+n*30, so rows 0, 1 and 2 start at 10, 40 and 70.
    const QRect row(left, kMargin + m_row * (kRowHeight + kRowGap), width, kRowHeight);
    ++m_row;
    return row;
}

QRect CFormRows::LabelRect()
{
    return NextRow(kMargin, m_labelWidth);
}

CFormRows& CFormRows::Line(UINT id, const QString& text)
{
    m_controls.push_back({id, ControlClass::Label, text, NextRow(kMargin, m_size.width() - 2 * kMargin)});
    return *this;
}

CFormRows& CFormRows::Field(const QString& label, UINT editId, DWORD style)
{
    // Only the label takes a row; the edit uses the label's top, so a field uses exactly one row.
    const QRect labelRect = LabelRect();
    // For a 320-wide form with 90 for labels the edit is 210 wide. It starts at
    // labelRect.right()+1=100, because QRect's right is left+width-1, and ends one margin from the
    // edge.
    const int editWidth = m_size.width() - 2 * kMargin - m_labelWidth;
    // Id 0 marks a label the dialog never looks up.
    m_controls.push_back({0, ControlClass::Label, label, labelRect});
    m_controls.push_back({editId,
                          ControlClass::LineEdit,
                          {},
                          QRect(labelRect.right() + 1, labelRect.top(), editWidth, kRowHeight),
                          style});
    return *this;
}

CFormRows& CFormRows::FileField(const QString& label, UINT editId, UINT browseId)
{
    const QRect labelRect = LabelRect();
    // For 420 wide with a 100 label: 420-30-100-80=210. The edit covers 110 to 319, a 10 gap
    // follows, and the button covers 330 to 409.
    const int editWidth = m_size.width() - 3 * kMargin - m_labelWidth - kButtonWidth;
    m_controls.push_back({0, ControlClass::Label, label, labelRect});
    m_controls.push_back(
        {editId, ControlClass::LineEdit, {}, QRect(labelRect.right() + 1, labelRect.top(), editWidth, kRowHeight)});
    m_controls.push_back({browseId, ControlClass::PushButton, QStringLiteral("Browse..."),
                          QRect(m_size.width() - kMargin - kButtonWidth, labelRect.top(), kButtonWidth, kRowHeight)});
    return *this;
}

std::vector<TemplateControl> CFormRows::WithOkCancel() const
{
    std::vector<TemplateControl> controls = m_controls;
    // The buttons sit on one row at the bottom. With a width of 420, OK covers 240 to 319 and
    // Cancel 330 to 409.
    const int top = m_size.height() - kMargin - kRowHeight;
    controls.push_back({IDOK, ControlClass::PushButton, QStringLiteral("OK"),
                        QRect(m_size.width() - 2 * (kButtonWidth + kMargin), top, kButtonWidth, kRowHeight),
                        BS_DEFPUSHBUTTON});
    controls.push_back({IDCANCEL, ControlClass::PushButton, QStringLiteral("Cancel"),
                        QRect(m_size.width() - (kButtonWidth + kMargin), top, kButtonWidth, kRowHeight)});
    return controls;
}
