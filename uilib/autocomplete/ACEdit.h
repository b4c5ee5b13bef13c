#pragma once

#include "ACListWnd.h"

#include "Edit.h"

class QLineEdit;

// An edit control or combo box with completion: as the user types, a drop-down list (CACListWnd) under the field
// shows the search strings that match; the arrow and page keys walk the list and write the chosen string into the
// field, a click takes an item, Escape or Enter close the list. Besides a fixed list it completes the word around
// the caret between separator characters (mode 2), and names read from the file system: paths (mode 4, "/"
// separated, names compared with case) or the names in one start directory (mode 8).
//
// Make or take over the field's window first (Create or SubclassDlgItem), then call SetMode or SetSeparator, which
// make the list; until then the search-list operations do nothing. The field tells its parent WM_AC_NOTIFY (see
// ACListWnd.h). User-interface thread only.
class PANELRY_EXPORT CACEdit : public CEdit
{
public:
    // Mode bits (m_nMode).
    static constexpr int kModeStandard = 1;
    static constexpr int kModeSeparation = 2;
    static constexpr int kModeFileSystem = 4;
    static constexpr int kModeStartDirectory = 8;
    static constexpr int kModeShowAllOnKey = 16;
    static constexpr int kModeMatchAnywhere = 0x20;
    static constexpr int kModeBracketed = 0x40;
    static constexpr int kModeNoDirectories = 0x10000;
    static constexpr int kModeNoFiles = 0x20000;

    CACEdit();
    ~CACEdit() override;

    void Init();
    void SetMode(int mode = kModeStandard);
    void SetSeparator(const QString& separators, QChar prefix = QChar());
    void AddSearchString(const QString& text);
    // Replaces the search list with the strings, sorted.
    void AddSearchStrings(const QStringList& texts);
    void RemoveSearchAll();
    void SetStartDirectory(const QString& directory);

    // The combo box's own operations; -1 (or nothing) for an edit control.
    int GetLBText(int index, QString& text);
    int GetCurSel();
    void ResetContent();
    void ShowDropDown(BOOL show = TRUE);
    int SelectString(int startAfter, const QString& text);
    int FindString(int startAfter, const QString& text);
    int SetDroppedWidth(UINT width);
    int AddString(const QString& text);

    BOOL PreTranslateMessage(MSG* msg) override;

    CACListWnd m_wndList;
    QString m_strText;
    QString m_strSeparators;
    QString m_strLastDir;
    QChar m_chPrefix;
    int32_t m_nMode = kModeStandard;
    bool m_bWriting = false;
    // -1 not set up, 1 edit control, 2 combo box.
    int32_t m_nType = -1;
    QLineEdit* m_pInnerEdit = nullptr;

protected:
    void OnChange();
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKillfocus();
    void OnCloseList();
    LRESULT OnUpdateFromList(WPARAM wParam, LPARAM lParam);
    bool HandleKey(UINT key, bool fromList);
    void ReadDirectory(QString path);
    int FindSepLeftPos(int position, bool afterPrefix) const;
    int FindSepLeftPos2(int position) const;
    int FindSepRightPos(int position) const;

    BOOL OnChildNotify(UINT code) override;

private:
    void Match(const QString& text);
    void NotifyParent(WPARAM code);
    bool IsSeparator(QChar character) const;
    void WriteCompletion(UINT key, bool fromList);
    void WriteWordCompletion(UINT key, bool fromList);
};
