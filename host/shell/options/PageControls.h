#pragma once

#include "WinDef.h"

#include <QRect>
#include <QString>

#include <functional>

class CButton;
class CComboBox;
class CListCtrl;
class CWnd;
class QLineEdit;

// The controls the host's option page templates place, each with its control id inside the new page.
namespace PageControls {

CButton* AddCheck(CWnd& page, UINT id, const QString& text, const QRect& geometry);
CButton* AddButton(CWnd& page, UINT id, const QString& text, const QRect& geometry);
QLineEdit* AddEdit(CWnd& page, UINT id, const QRect& geometry, bool password = false);
CComboBox* AddDropDownList(CWnd& page, UINT id, const QRect& geometry);
CListCtrl* AddReportList(CWnd& page, UINT id, const QRect& geometry);
void AddLabel(CWnd& page, const QString& text, const QRect& geometry);
void AddFrame(CWnd& page, const QString& text, const QRect& geometry);

// Registers the child template `id` of the host's module: a page `width` by `height` whose controls `create` makes.
void RegisterPageTemplate(UINT id, int width, int height, std::function<void(CWnd&)> create);

// Enables or disables the control `id` of `page`; a missing control is left alone.
void EnableControl(CWnd& page, UINT id, bool enable);
// The check state of the check box `id` of `page`; 0 when there is none.
int IsChecked(const CWnd& page, UINT id);

} // namespace PageControls
