/*
 * Puts a static control's window text into a plain-text, word-wrapped QLabel and paints the
 * control's background from its parent's answer. The label is made only in PreSubclassWindow, so
 * until then Label() answers null and ShowText does nothing. Afterwards every title change runs
 * ShowText again. On WM_PAINT, PaintBackground fills the client area with the parent's brush and
 * copies the text colour the parent left in the device context into the label's palette.
 */
#include "Static.h"

#include "Color.h"
#include "PaintDC.h"
#include "System.h"

#include <QLabel>

namespace {

// The text without its mnemonic marks: "&&" stands for "&", a lone "&" goes.
QString WithoutMnemonics(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '&' skips ahead and keeps the next character whatever it is, so "a&&b" gives "a&b" and
        // "&File" gives "File"; a '&' at the very end has nothing after it and is dropped, so "x&"
        // gives "x".
        if (text.at(i) == u'&' && ++i >= text.size())
            break;
        shown += text.at(i);
    }
    return shown;
}

Qt::Alignment AlignmentOf(DWORD style)
{
    // SS_CENTER is tested before SS_RIGHT, so a style with both bits centres.
    if (style & SS_CENTER)
        return Qt::AlignHCenter | Qt::AlignTop;
    if (style & SS_RIGHT)
        return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

} // namespace

const QString CStatic::windowClass = QStringLiteral("Static");

CStatic::CStatic()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, 0, LoadCursor(nullptr, IDC_ARROW));
    // Keeps the label in step with later text changes; before PreSubclassWindow, ShowText returns
    // at once.
    QObject::connect(this, &QWidget::windowTitleChanged, this, [this] { ShowText(); });
}

CStatic::~CStatic() = default;

BOOL CStatic::Create(const QString& text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, text, style, rect, parent, id);
}

void CStatic::PreSubclassWindow()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The label must be set before ShowText, which finds it only through GetControl.
    SetControl(label);
    ShowText();
    CWnd::PreSubclassWindow();
}

QLabel* CStatic::Label() const
{
    return qobject_cast<QLabel*>(GetControl());
}

void CStatic::ShowText()
{
    QLabel* label = Label();
    if (label == nullptr)
        return;
    label->setAlignment(AlignmentOf(GetStyle()));
    label->setText((GetStyle() & SS_NOPREFIX) ? GetWindowText() : WithoutMnemonics(GetWindowText()));
}

void CStatic::PaintBackground()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    HBRUSH brush = nullptr;
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc),
                                                             reinterpret_cast<LPARAM>(static_cast<HWND>(this))));
    // No parent, a null answer or a brush without a handle all fall back to the button-face system
    // brush.
    if (brush == nullptr || brush->GetSafeHandle() == nullptr)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    if (!brush->IsHollow())
        dc.FillRect(&client, brush);
    QLabel* label = Label();
    const QColor text = QColorFromColorRef(dc.GetTextColor());
    // Only the text colour the parent's handler left in the DC reaches the label, for the active
    // and inactive groups alike; the palette is written only when that colour differs.
    if (label != nullptr && label->palette().color(QPalette::Active, QPalette::WindowText) != text) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, text);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
        label->setPalette(palette);
    }
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Nothing is erased here; the background is filled during WM_PAINT instead.
        return 0;
    case WM_PAINT:
        // Fills first, then falls through to CWnd::DefWindowProc so the text is drawn above the
        // fill.
        PaintBackground();
        break;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
