#pragma once

#include "ContactListTheme.h"

#include "WinDef.h"

#include <QString>

class CXmlElement;

// The three looks of one part of the status control: at rest, pressed and under the mouse.
struct StatusColorSet
{
    ContactColorSet normal;
    ContactColorSet selected;
    ContactColorSet hover;

    // Pressed wins over hovered.
    const ContactColorSet& Pick(bool hovered, bool pressed) const
    {
        return pressed ? selected : hovered ? hover : normal;
    }
};

// The status control's colours, read from "statusSwitchTheme.xml": the background gradient, the frames of the text
// box and the avatar, and the colour sets of the status button ("dropDown"), the description bar ("expander") and the
// panel of the expanded view ("main"). What the file does not mention keeps its value.
class CStatusCtrlTheme
{
public:
    CStatusCtrlTheme();

    // "userTheme/statusSwitchTheme.xml" under the profile folder, else "theme/statusSwitchTheme.xml" under the program
    // folder (both ending with '/'); false when neither opens, which is logged for the user.
    bool Load(const QString& profileDir, const QString& programDir);
    // Applies the theme file's root element: later elements override earlier ones.
    void Apply(const CXmlElement& root);

    COLORREF crBackStart = 0xFFFFFF;
    COLORREF crBackEnd = 0xFFFFFF;
    COLORREF crTextBorder = 0x808080;
    COLORREF crAvaBorder = 0x808080;
    StatusColorSet dropDown;
    StatusColorSet expander;
    StatusColorSet main;

private:
    void ApplyColor(const CXmlElement& element);
    void ApplyColorSet(const CXmlElement& element);
};
