#pragma once

#include <QString>

// What the legacy import shows and asks while it runs. The import calls it on its own thread; the import dialog
// carries each call over to the user-interface thread.
class ILegacyImportView
{
public:
    virtual ~ILegacyImportView() = default;
    virtual void SetStatus(const QString& text) = 0;
    // 0 to 1000 through the file being imported; each file starts at 0.
    virtual void SetProgress(int position) = 0;
    virtual void ShowError(const QString& text) = 0;
    // The folder the user picked, or empty when the chooser was cancelled.
    virtual QString ChooseFolder() = 0;
};
