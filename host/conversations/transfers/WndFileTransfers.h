#pragma once

#include "FTCtrl.h"

#include "Dialog.h"

#include "zaq/zaqTransfer.h"

#include <QString>

#include <cstdint>
#include <functional>

// "Transfery plików " (dialog 153): the list of every file transfer since start-up, with "&Zamknij" and Escape
// hiding it. The object, and with it the rows, exists from the main window's construction; the window is made the
// first time it is shown. The transfer services reach the rows through this object from any thread: each change
// goes under the list's lock and asks for a repaint on the user-interface thread. The window itself is
// user-interface thread only.
class CWndFileTransfers : public CDialog
{
public:
    static constexpr UINT IDD = 153;
    static constexpr UINT IDC_LIST = 1055;
    static constexpr UINT IDC_CLOSE = 2;
    static constexpr UINT kRepaintTimer = 1;
    static constexpr UINT kSampleTimer = 2;
    static constexpr UINT kRepaintMs = 150;
    static constexpr UINT kSampleMs = 1000;

    // Opens a local file or folder with the desktop's handler; false when it refused or failed.
    using Opener = std::function<bool(const QString& path)>;

    CWndFileTransfers();
    ~CWndFileTransfers() override;

    CFTCtrl m_list;

    // The service bodies. The handles are 0 for a null record (and, for a file, an unknown transfer handle).
    uint32_t InitTransfer(zaqTransfer* transfer);
    uint32_t AddFile(const zaqTransferFile* file);
    int32_t UpdateTransfer(intptr_t handle, const zaqTransferState* state);
    // Makes the window when it is none yet and shows it ("Creating FT window"). User-interface thread.
    void ShowTransfers();

    // What a row opens: a transfer its folder, a file its name inside its transfer's folder (or the full path a
    // sending transfer gave). Empty when nothing may be opened.
    QString OpenTarget(const CFTNode& row) const;
    // Handles a click the list reports: "IC/Open" clicked, or a file row double-clicked, opens the row's target.
    void OnListClick(CFTNode* row, UINT message, const CIconSet* iconSet);
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    // The seconds since 1970 the rows' times are stamped with; tests set their own clock.
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    void Open(const QString& path);

    Opener m_opener;
    Clock m_clock;
};
