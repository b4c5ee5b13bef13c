#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QUrl;
class QWidget;

// What the options window and the host's pages do outside themselves: the boxes they ask and tell the user with, the
// file they let the user choose, the main window they change, the connection service's certificate cache and the
// contact list's look. The program sets the defaults (Qt boxes and dialogs); tests set their own.
struct OptionsEnvironment
{
    enum class Icon
    {
        Information,
        Warning,
        Error
    };
    std::function<void(QWidget* parent, const QString& text, const QString& caption, Icon icon)> messageBox;
    // A Yes/No question with a question icon; true for Yes.
    std::function<bool(QWidget* parent, const QString& text, const QString& caption)> askYesNo;
    // An existing file picked with the filter (the "name|patterns|..." form); empty when cancelled.
    std::function<QString(QWidget* parent, const QString& filter)> chooseFile;
    std::function<bool(const QUrl& url)> openUrl;
    std::function<QWidget*()> mainWindow;
    // Empties and saves the connection service's cache of accepted certificates.
    std::function<void()> clearCertCache;
    // The contact list takes the text font, the description line limit and the display flag word, and repaints.
    struct ContactListLook
    {
        QString fontFace;
        int32_t fontSize = 8;
        int32_t quality = 1;
        int32_t descriptionLimit = 0;
        uint32_t flags = 0;
    };
    std::function<void(const ContactListLook& look)> applyContactListLook;
};

// The environment in use; starts with the program's defaults.
OptionsEnvironment& GetOptionsEnvironment();
// Puts the program's defaults back.
void ResetOptionsEnvironment();
