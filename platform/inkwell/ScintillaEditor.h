#pragma once

#include "InkwellEditor.h"

// QScintilla's header uses the keywords that the program's Qt build leaves out.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintillabase.h>
#undef signals
#undef slots

// The editor inside libzaqinkwell.so: QScintilla's editor widget, offering each key press and each context menu to
// its control first and passing its notices on. User-interface thread only.
class CScintillaEditor : public QsciScintillaBase, public IInkwellEditor
{
public:
    CScintillaEditor(QWidget* parent, InkwellHandlers handlers);

    QWidget* Widget() override { return this; }
    QWidget* Viewport() override { return viewport(); }
    long Send(unsigned int message, unsigned long wParam, long lParam) override;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    InkwellHandlers m_handlers;
};
