#pragma once

#include <QString>

// The program's own tray icon as the protocol registry uses it: it shows the image of the overall status.
class IStatusTray
{
public:
    virtual ~IStatusTray() = default;

    virtual void ShowStatusImage(const QString& imageName) = 0;
};
