#pragma once

#include <QString>

#include <cstdint>

// The question's settings in the plug-in's own store, read each time they are needed.
namespace IgnoreSettings {

int32_t QuestionEnabled();
QString Question();
QString Answer();
QString UnlockMessage();

void SetQuestionEnabled(int32_t enabled);
void SetQuestion(const QString& text);
void SetAnswer(const QString& text);
void SetUnlockMessage(const QString& text);

} // namespace IgnoreSettings
