#pragma once

#include <QString>

#include <functional>

class QWidget;

// A conference of two pages, as a protocol plug-in would open it through the "ZAQ/Conf/" services: status lines,
// ordinary and private chat lines and participants with their role pictures from the theme folder `themeDir`.
// Lines typed and sent come back as the user's own. `whenSettled` gets the window once the view has drawn.
int ShowConference(const QString& themeDir, const std::function<void(QWidget*)>& whenSettled);
