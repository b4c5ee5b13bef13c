#pragma once

#include "OptionsDialog.h"
#include "zaq/zaqProperties.h"

#include <QString>

namespace corvet {

// The account's page in a contact's properties window (template 7001, "Dane kontaktu"): the identifier, the name and
// the group of a roster contact, whether authorization is missing or awaited, and the buttons that grant
// authorization or ask for it. Saving sends the contact to the server's roster; a new contact is also asked for
// authorization. Enter and Escape act on the properties window around the page. User-interface thread only.
class CWndProperties : public COptionsDialog
{
public:
    static constexpr UINT IDD = 7001;
    static constexpr UINT IDC_NAME = 7017;
    static constexpr UINT IDC_ID = 7018;
    static constexpr UINT IDC_GROUP = 7019;
    static constexpr UINT IDC_STATE = 7021;
    static constexpr UINT IDC_AUTHORIZE = 6003;
    static constexpr UINT IDC_ASK = 6004;

    CWndProperties();
    ~CWndProperties() override;

    // The roster's entry of the contact, when it carries exactly that identifier: the fields and the state box.
    // False, with the fields left empty, for a contact the roster does not hold.
    bool LoadContact(const QString& contactId);
    // Sends the fields to the server's roster (and with `askForAuthorization` a subscription request); false, after
    // telling the user, when the identifier is too short or the session is not logged in.
    bool SaveContact(bool askForAuthorization);
    void OnAuthorize();
    void OnAskForAuthorization();

    void OnOK() override;
    void OnCancel() override;

    static constexpr int kShortestId = 3;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    QString Identifier() const;
    void SendPresence(const QString& type);
};

// The procedure of the page "TLEN/%d/Properties"; the page object lives in the record's data from the first show.
int32_t PropertiesPageProc(zaqPropertyPageCall* call, intptr_t reserved);

} // namespace corvet
