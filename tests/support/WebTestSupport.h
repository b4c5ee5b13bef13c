#pragma once

#include "WebBrowser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Waits for the web engine without sleeping between rounds (the engine's own work runs on the event loop).
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20);
    QEventLoop loop;
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The value of `script` in the browser's page, after every call queued before it has run.
inline QVariant Evaluate(CWebBrowser& browser, const QString& script)
{
    EXPECT_TRUE(WaitUntil([&] { return !browser.IsBusy(); }));
    std::optional<QVariant> result;
    browser.Page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [&](const QVariant& value) { result = value; });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
    return result.value_or(QVariant());
}
