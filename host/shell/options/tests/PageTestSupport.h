#pragma once

#include "Button.h"
#include "ComboBox.h"
#include "Wnd.h"

#include <QLineEdit>

#include <memory>
#include <utility>

// A host page made as its own window, as the options window makes it, with its controls at hand.
template <typename Page, typename... Arguments> std::unique_ptr<Page> MakePage(Arguments&&... arguments)
{
    auto page = std::make_unique<Page>(nullptr, std::forward<Arguments>(arguments)...);
    page->Create(page->TemplateId(), nullptr);
    return page;
}

inline QLineEdit* EditOf(CWnd& page, UINT id)
{
    return qobject_cast<QLineEdit*>(page.GetDlgItem(id));
}

inline CComboBox* ComboOf(CWnd& page, UINT id)
{
    return dynamic_cast<CComboBox*>(page.GetDlgItem(id));
}

inline int CheckOf(CWnd& page, UINT id)
{
    return static_cast<int>(CWnd::FromHandle(page.GetDlgItem(id))->SendMessage(BM_GETCHECK));
}

inline void SetCheck(CWnd& page, UINT id, bool checked)
{
    CWnd::FromHandle(page.GetDlgItem(id))->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

// A click as the user makes it: the box toggles and the page hears of it.
inline void Click(CWnd& page, UINT id)
{
    CWnd::FromHandle(page.GetDlgItem(id))->SendMessage(BM_CLICK);
}

inline bool EnabledOf(CWnd& page, UINT id)
{
    return page.GetDlgItem(id)->isEnabled();
}

// Replaces the edit's text as typing does, so that the edit counts as changed by the user.
inline void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->del();
    edit->insert(text);
}
