#pragma once

#include "LongMessages.h"

#include "UIScalableDialog.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class CListCtrl;
class CWndModemConfig;
class QPlainTextEdit;

// The page "Wiadomości SMS" (2003) of the window of phone functions: the messages read from the phone, a row each,
// with the text of the clicked row below. Its pop-up menu reads the phone ("Pobierz z telefonu...", through
// CWndModemConfig), selects every row and writes the selected rows into the message archive. Enter and Escape do
// not close it. User-interface thread only.
class CWndSmsDownload : public CUIScalableDialog
{
public:
    static constexpr UINT IDD = 2003;
    static constexpr UINT IDC_LIST = 2007;
    static constexpr UINT IDC_TEXT = 2011;
    static constexpr UINT ID_READ_PHONE = 1000;
    static constexpr UINT ID_SELECT_ALL = 1001;
    static constexpr UINT ID_SAVE_SELECTED = 1002;

    CWndSmsDownload();
    ~CWndSmsDownload() override;

    CListCtrl* List() const;
    QPlainTextEdit* TextView() const;
    // The reading window of the last command 1000, or null.
    CWndModemConfig* ModemConfig() const { return m_modemConfig.get(); }

    void ClearEntries();
    // The rows of a reading run, in order.
    void ShowEntries(std::vector<SmsListEntry> entries);
    const std::vector<SmsListEntry>& Entries() const { return m_entries; }

    // Ends a reading under way without waiting long for its worker (CWndModemConfig::StopReading).
    void StopReading();

    // The width at which the page shows every column of its list whole, room for the list's vertical scroll bar
    // included, so that nobody scrolls sideways to read a message.
    int WidthShowingAllColumns() const;

    // A number as the list shows and the archive stores it: "+" before one of more than 9 digits that has none.
    static QString ShownNumber(const std::string& address);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* dc, QWidget* control, UINT kind) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowClickedText();
    void ShowMenu();
    void ReadFromPhone();
    void SelectAll();
    void SaveSelectedToArchive();

    std::vector<SmsListEntry> m_entries;
    std::unique_ptr<CWndModemConfig> m_modemConfig;
};
