#pragma once

#include "WinDef.h"

#include <QString>

class CWnd;

// The four bindings between a page's controls and the host's settings store. The control is found by id in the
// page; a missing control, or no store, makes them do nothing.

// Stores the check box's state and answers it (0 when there is nothing to read).
int SaveCheck(const QString& key, UINT controlId, CWnd* dialog);
// Stores the control's text.
void SaveText(const QString& key, UINT controlId, CWnd* dialog);
// Checks the box as the stored value (or the default) says.
void LoadCheck(const QString& key, int32_t defaultValue, UINT controlId, CWnd* dialog);
// Shows the stored text (or the default) in the control.
void LoadText(const QString& key, const QString& defaultValue, UINT controlId, CWnd* dialog);

// The text of a page's control: an edit's, a combo box's current text, else the window text.
QString ControlText(CWnd* dialog, UINT controlId);
void SetControlText(CWnd* dialog, UINT controlId, const QString& text);
