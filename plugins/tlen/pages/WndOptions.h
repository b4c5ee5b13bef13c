#pragma once

#include "SmsBookReader.h"

#include "OptionsDialog.h"
#include "zaq/zaqOptions.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace corvet {

// The account's page in the options window (template 7000): login, avatars, the answer to authorization requests,
// the file-transfer folder, the peer-to-peer address, server and proxy, the avatar cache, the avatar upload, the
// phone-book import and the session's state. Every value lives in the plug-in's settings store; the page reads them
// once when it is made and writes them on the save actions. The two passwords never go into their edits: while one
// is stored its edit holds a placeholder; left untouched the stored value stays, a new text replaces it and an emptied
// edit clears it. User-interface thread only.
class CWndOptions : public COptionsDialog
{
public:
    static constexpr UINT IDD = 7000;
    static constexpr UINT IDC_USER = 7000;
    static constexpr UINT IDC_PASS = 7001;
    static constexpr UINT IDC_SERV_ENABLE = 7002;
    static constexpr UINT IDC_PROXY_HOST = 7003;
    static constexpr UINT IDC_PROXY_ENABLE = 7004;
    static constexpr UINT IDC_PROXY_TYPE = 7005;
    static constexpr UINT IDC_SERV_HOST = 7007;
    static constexpr UINT IDC_PROXY_PORT = 7008;
    static constexpr UINT IDC_PROXY_AUTH = 7009;
    static constexpr UINT IDC_PROXY_USER = 7010;
    static constexpr UINT IDC_PROXY_PASS = 7011;
    static constexpr UINT IDC_AVATAR_ENABLE = 7012;
    static constexpr UINT IDC_AVATAR_CLEAR = 7013;
    static constexpr UINT IDC_P2P_HOST = 7014;
    static constexpr UINT IDC_STATE = 7015;
    static constexpr UINT IDC_AVATAR_UPLOAD = 7016;
    static constexpr UINT IDC_P2P_PATH = 7017;
    static constexpr UINT IDC_P2P_AUTO = 7022;
    static constexpr UINT IDC_EXTERNAL_ADDRESS = 7023;
    static constexpr UINT IDC_P2P_BROWSE = 7024;
    static constexpr UINT IDC_MAIL = 7028;
    static constexpr UINT IDC_IMPORT = 7029;
    static constexpr UINT IDC_AUTH_TYPE = 7030;
    static constexpr UINT IDC_REGISTER = 7031;
    static constexpr UINT IDC_PROXY_GLOBAL = 6014;

    CWndOptions();
    ~CWndOptions() override;

    BOOL OnInitDialog() override;
    void LoadOptions();
    void SaveOptions();

    void ApplyProxyRule();
    void ApplyServerRule();
    void ApplyAvatarRule();
    void ApplyPeerRule();

    void OnClearAvatarCache();
    void OnUploadAvatar();
    void OnChooseFolder();
    void OnImportPhoneBook();
    void OnRegister();

    // "Stan: " and the four session words, each followed by "; ".
    static QString StateLine(bool encryption, bool authorized, bool rosterReceived, bool connected);
    static QString ExternalAddressLine(const QString& ownAddress);
    // Hands every entry of our network to the extended fields as "cell"; answers how many went.
    static int ImportEntries(const std::vector<SmsBookEntry>& entries, int32_t netId);
    // Deletes the regular files directly inside `folder`; links and everything else stay.
    static void ClearFolderFiles(const QString& folder);
    // The network's registration page ("rejestracja.php" beside the web mail); opened only over http or https.
    static QUrl RegistrationUrl();

    QString LastFolder() const { return m_strLastFolder; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillPeerAddresses();
    void LoadPassword(const char16_t* key, UINT id);
    void SavePassword(const char16_t* key, UINT id);

    QString m_strLastFolder;
};

// The procedure of the page "Tlen/Options/%d"; the page object lives in the record's userData from the first show.
int32_t OptionsPageProc(zaqOptionsPageEvent* event, intptr_t reserved);

} // namespace corvet
