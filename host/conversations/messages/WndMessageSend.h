#pragma once

#include "ContactRef.h"

#include "Dialog.h"

#include <QString>

#include <functional>

class CComboBox;
class CUILexEdit;
class ISendWindowHost;
class QLineEdit;

// A single message to write and send (150, "Wyślij wiadomość..."): to the given recipient through an account of its
// network, or to a typed recipient through any visible account. "&Wyślij" sends through the account's
// "PFMessageSend", archives the message and destroys the window; a refused send keeps the window and its contents.
// "&Anuluj" destroys the window. Once destroyed, it tells its host, which deletes it. User-interface thread only.
class CWndMessageSend : public CDialog
{
public:
    static constexpr UINT IDD = 150;
    static constexpr UINT IDC_SUBJECT = 1005;
    static constexpr UINT IDC_TEXT = 1007;
    static constexpr UINT IDC_ACCOUNT = 1047;
    static constexpr UINT IDC_RECIPIENT = 1048;

    enum class BoxIcon
    {
        Error,
        Warning
    };
    // Shows a message box over the window and returns when it is closed.
    using MessageBox = std::function<void(const QString& text, const QString& caption, BoxIcon icon)>;

    // `recipient` null: no recipient yet.
    CWndMessageSend(ISendWindowHost* host, const zaqContactId* recipient, CWnd* parent = nullptr);
    ~CWndMessageSend() override;

    void SetMessageBox(MessageBox messageBox) { m_messageBox = std::move(messageBox); }

    QLineEdit* Recipient() const;
    QLineEdit* Subject() const;
    CComboBox* Accounts() const;
    CUILexEdit* Text() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void FillAccounts();
    // The message box of a refused send; false when the send may go on.
    bool RefuseInput(const QString& text, const QString& recipient);
    void ShowError(const QString& text, BoxIcon icon);
    void Close();

    ISendWindowHost* m_pHost;
    CContactRef m_recipient;
    bool m_bNoRecipient;
    MessageBox m_messageBox;
};
