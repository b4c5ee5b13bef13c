#pragma once

#include "Wnd.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Clicks the dialog's push button with the mouse, as a user does.
inline void Click(CWnd& dialog, UINT id)
{
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}
