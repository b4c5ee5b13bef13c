#pragma once

#include "ContactRef.h"

#include "Dialog.h"

#include <vector>

class CListCtrl;
class CProtocolManager;
class QCheckBox;

// The authorization requests (152, "Autoryzacja kontaktów...", modeless, owned by the protocol registry): the
// contacts that asked for a subscription, one row each in the order they came. "OK" grants the checked ones (and adds
// them to the list when "Dodaj do listy kontaktów" is checked) and denies the rest; "&Anuluj" and closing tell every
// protocol its request was cancelled. Then the rows go and the window hides until the next request.
// User-interface thread only.
class CWndAuthorization : public CDialog
{
public:
    static constexpr UINT IDD = 152;
    static constexpr UINT IDC_REQUESTS = 1053;
    static constexpr UINT IDC_ADD_TO_LIST = 1054;

    explicit CWndAuthorization(CProtocolManager& protocols, CWnd* parent = nullptr);
    ~CWndAuthorization() override;

    // Lists the request of `contact` and answers 0; a request from the same contact on the same account that is
    // already listed answers 1 and adds nothing.
    int AddRequest(const zaqContactId* contact);

    CListCtrl* Requests() const;
    QCheckBox* AddToListBox() const;
    int GetRequestCount() const { return static_cast<int>(m_requests.size()); }
    // Checks or unchecks a row, as a click on its box does.
    void SetChecked(int row, bool checked);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    bool IsChecked(int row) const;
    // Sends every request's answer to its account, skipping accounts gone meanwhile, then empties the window and
    // hides it.
    void AnswerAll(bool confirmed);

    CProtocolManager& m_protocols;
    std::vector<CContactRef> m_requests;
};
