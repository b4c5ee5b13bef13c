#pragma once

#include "OptionsDialog.h"

#include <QString>

#include <functional>

class CComboBox;
class CListCtrl;
class CTreeNode;
class QLineEdit;
class QPoint;

// The meta-contact page of the properties window (dialog 151): name, identifier, group and the members of one
// meta-contact, and the clean-up of invalid members in the whole store. Rows added here reach the store when the
// page saves; a row removed here leaves the store at once. The page keeps nothing besides its controls.
class CWndMetaProperties : public COptionsDialog
{
public:
    static constexpr UINT IDD = 151;
    static constexpr UINT IDC_NAME = 1050;
    static constexpr UINT IDC_UUID = 1005;
    static constexpr UINT IDC_GROUP = 1051;
    static constexpr UINT IDC_MEMBERS = 1052;
    static constexpr UINT IDC_CLEAN_UP = 1085;
    static constexpr UINT ID_ADD_MEMBER = 1010;
    static constexpr UINT ID_REMOVE_MEMBER = 1011;
    static constexpr int kIdColumn = 0;
    static constexpr int kNetClassColumn = 1;
    static constexpr int kNetIdColumn = 2;

    // The contact chooser: the chosen item, or null. A Yes/No question; a notice.
    using ChooseContactProc = std::function<CTreeNode*(CWnd* parent)>;
    using AskProc = std::function<bool(CWnd* parent, const QString& title, const QString& text)>;
    using TellProc = std::function<void(CWnd* parent, const QString& title, const QString& text)>;
    // The windows the page opens; tests put their own in place.
    static void SetDialogs(ChooseContactProc choose, AskProc ask, TellProc tell);

    explicit CWndMetaProperties(CWnd* parent);
    ~CWndMetaProperties() override;

    QLineEdit* NameEdit() const;
    QLineEdit* IdentifierEdit() const;
    CComboBox* GroupCombo() const;
    CListCtrl* Members() const;

    // Fills name, identifier, group and rows from the store's meta-contact with that identifier, when there is one.
    void Fill(const QString& identifier);
    // Creates or updates the meta-contact, writes its identifier back into the page, adds every row as a member and
    // saves the store.
    void Save();

    // "Dodaj kontakt...": a chosen contact becomes a row unless a row has it already.
    void OnAddMember();
    // "Usuń kontakt": the selected and focused row goes, and the member leaves the store at once.
    void OnRemoveMember();
    bool CanRemoveMember() const;
    // The clean-up button, after its question.
    void OnCleanUp();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AddRow(const QString& contactId, const QString& netClass, const QString& netId);
    bool HasRow(const QString& contactId, const QString& netClass, const QString& netId) const;
    void ShowMenu(const QPoint& screenPoint);
};
