#include "DialogPlacement.h"

#include "Wnd.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

void PlaceStartupDialog(CWnd& dialog)
{
    dialog.setFixedSize(dialog.size());
    const QWidget* parent = dialog.parentWidget();
    QRect area;
    if (parent != nullptr)
        area = parent->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

void AddOkCancelButtons(CWnd& dialog, const QString& okText, int width, int height)
{
    const int top = height - kDialogMargin - kDialogButtonHeight;
    auto* ok = new QPushButton(okText, &dialog);
    ok->setGeometry(width - 2 * (kDialogMargin + kDialogButtonWidth), top, kDialogButtonWidth, kDialogButtonHeight);
    ok->setDefault(true);
    CWnd::SetDlgCtrlID(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&Anuluj"), &dialog);
    cancel->setGeometry(width - kDialogMargin - kDialogButtonWidth, top, kDialogButtonWidth, kDialogButtonHeight);
    CWnd::SetDlgCtrlID(cancel, IDCANCEL);
}
