#pragma once

#include "Messages.h"
#include "UiExport.h"
#include "WinDef.h"

#include <QComboBox>

// Combo box styles.
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;

// Combo box messages besides those of Messages.h. Texts travel as QString pointers in lParam.
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

// Notification code of WM_COMMAND when the user picks another item.
constexpr UINT CBN_SELCHANGE = 1;

// A drop-down list: items with a text and a pointer-sized data slot, kept in the order they were added (with CBS_SORT,
// AddString places each item before the first whose text sorts after it, ignoring case). It answers
// the CB_ messages through SendMessage and tells its parent window CBN_SELCHANGE (WM_COMMAND with its control id)
// when the user picks an item; choosing by code (SetCurSel) tells nothing. The wheel picks only while the list has
// the keyboard focus, and does not give it: otherwise a turn goes on to the parent, so scrolling a page past a list
// leaves its choice alone. Errors answer CB_ERR. User-interface thread only.
class ZAQUI_EXPORT CComboBox : public QComboBox
{
public:
    explicit CComboBox(QWidget* parent = nullptr);
    ~CComboBox() override;

    // Places the list in `parent` at `rect` with control id `id`.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int select);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int GetLBText(int index, QString& text) const;
    // The first item (from `start` + 1 on, wrapping) whose text equals `text` ignoring case, or CB_ERR.
    int FindStringExact(int start, const QString& text) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void NotifyParent(UINT code);
    int SortedPlace(const QString& text) const;

    bool m_bSort = false;
};
