#pragma once

#include "MyListCtrl.h"

#include "Dialog.h"
#include "UILexEdit.h"
#include "WebBrowser.h"

#include "zaq/zaqConference.h"

class CWndConfHost;

// "Chat" (dialog 164): the chat page of a conference, a child of the window's tab control. It shows the lines in its
// view, lists the participants and sends what the user types through its conference ("&Wyślij", Enter in the input).
// Lines arrive as the registered message "_AddMessage_" with a zaqConfMessage as wParam. Enter and Escape close
// nothing. User-interface thread only.
class CWndConfChat : public CDialog
{
public:
    static constexpr UINT IDD = 164;
    static constexpr UINT IDC_VIEW = 1043;
    static constexpr UINT IDC_LIST = 1069;
    static constexpr UINT IDC_INPUT = 1035;
    static constexpr UINT IDC_SEND = 1049;

    explicit CWndConfChat(CWndConfHost& conference);
    ~CWndConfChat() override;

    void AddLine(const zaqConfMessage& line);
    // Adds the participant as a top-level row, or renames the row with its id (keeping its value), and gives the row
    // the record's picture or none. Redrawing is off during the change, so the list repaints once. Null for an
    // empty id, which names no participant.
    CMyTreeNode* AddParticipant(const zaqConfContact& participant);
    // 1 when a row had the id and was removed (redrawing off during the change), else 0 (always for an empty id).
    int RemoveParticipant(const QString& id);
    // The input's text goes to the conference; the input is emptied when the conference took it.
    void SendTyped();

    CWebBrowser m_view;
    CMyListCtrl m_list;
    CUILexEdit m_input;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dataExchange) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    CWndConfHost& m_conference;
};
