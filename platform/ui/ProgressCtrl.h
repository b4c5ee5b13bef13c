#pragma once

#include "UiExport.h"
#include "WinDef.h"

#include <QProgressBar>

// A progress bar with a range and a position, its text hidden. User-interface thread only.
class ZAQUI_EXPORT CProgressCtrl : public QProgressBar
{
public:
    explicit CProgressCtrl(QWidget* parent = nullptr);
    ~CProgressCtrl() override;

    // Places the bar in `parent` at `rect` with control id `id`.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // The previous position.
    int SetPos(int position);
    int GetPos() const;
};
