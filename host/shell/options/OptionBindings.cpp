/*
 * Moves option values between dialog controls, looked up by control id, and the settings store,
 * keyed by name. Text controls are tried in order as a line edit, a combo box and then a plain
 * window. Every helper does nothing, or answers empty or 0, when the dialog, the control or the
 * store is missing.
 */
#include "OptionBindings.h"

#include "SettingsStore.h"

#include "Button.h"
#include "Wnd.h"

#include <QComboBox>
#include <QLineEdit>

QString ControlText(CWnd* dialog, UINT controlId)
{
    QWidget* control = dialog != nullptr ? dialog->GetDlgItem(controlId) : nullptr;
    // A combo box gives its current text, which may be typed and need not be a list item.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (CWnd* window = CWnd::FromHandle(control))
        return window->GetWindowText();
    return {};
}

void SetControlText(CWnd* dialog, UINT controlId, const QString& text)
{
    QWidget* control = dialog != nullptr ? dialog->GetDlgItem(controlId) : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentText(text);
    else if (CWnd* window = CWnd::FromHandle(control))
        window->SetWindowText(text);
}

// Returns the state stored, or 0 when nothing was saved.
int SaveCheck(const QString& key, UINT controlId, CWnd* dialog)
{
    CWnd* check = dialog != nullptr ? CWnd::FromHandle(dialog->GetDlgItem(controlId)) : nullptr;
    if (check == nullptr || g_pSettingsStore == nullptr)
        return 0;
    // The button state is stored as-is, so an indeterminate check is saved as 2.
    const auto state = static_cast<int32_t>(check->SendMessage(BM_GETCHECK));
    g_pSettingsStore->SetInt(key, state);
    return state;
}

void SaveText(const QString& key, UINT controlId, CWnd* dialog)
{
    if (dialog == nullptr || dialog->GetDlgItem(controlId) == nullptr || g_pSettingsStore == nullptr)
        return;
    g_pSettingsStore->SetString(key, ControlText(dialog, controlId));
}

void LoadCheck(const QString& key, int32_t defaultValue, UINT controlId, CWnd* dialog)
{
    CWnd* check = dialog != nullptr ? CWnd::FromHandle(dialog->GetDlgItem(controlId)) : nullptr;
    if (check == nullptr || g_pSettingsStore == nullptr)
        return;
    // value starts at the default, so the check shows the default when the key is absent.
    int32_t value = defaultValue;
    g_pSettingsStore->GetInt(key, defaultValue, value);
    check->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void LoadText(const QString& key, const QString& defaultValue, UINT controlId, CWnd* dialog)
{
    if (dialog == nullptr || dialog->GetDlgItem(controlId) == nullptr || g_pSettingsStore == nullptr)
        return;
    // The store fills value, using defaultValue when the key is absent.
    QString value;
    g_pSettingsStore->GetString(key, defaultValue, value);
    SetControlText(dialog, controlId, value);
}
