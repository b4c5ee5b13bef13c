/*
 * Reads and writes the anti-spam question's four settings under fixed keys in the plug-in's
 * settings store. Each read gives the store a default text for its key.
 */
#include "IgnoreSettings.h"

#include "PluginSettings.h"

namespace {

constexpr char16_t kEnabledKey[] = u"Ignore/FAKEnable";
constexpr char16_t kQuestionKey[] = u"Ignore/Message";
constexpr char16_t kAnswerKey[] = u"Ignore/Answare";
constexpr char16_t kUnlockKey[] = u"Ignore/UnlockMessage";

// The default goes to the store together with the key; whatever the store writes into value is
// returned.
QString Read(const char16_t* key, const QString& defaultText)
{
    QString value;
    GetSettingString(key, defaultText, value);
    return value;
}

} // namespace

namespace IgnoreSettings {

int32_t QuestionEnabled()
{
    // With no stored value the question stays off (0) until the user ticks it.
    return GetSettingInt(kEnabledKey, 0);
}

QString Question()
{
    return Read(kQuestionKey, QStringLiteral("Aby wykluczyć, że jesteś botem, napisz mi proszę, czy lew jest kotem?"));
}

QString Answer()
{
    return Read(kAnswerKey, QStringLiteral("mru"));
}

QString UnlockMessage()
{
    return Read(kUnlockKey, QStringLiteral("Gratulujemy poprawnej odpowiedzi, teraz możesz rozmawiać swobodnie."));
}

void SetQuestionEnabled(int32_t enabled)
{
    SetSettingInt(kEnabledKey, enabled);
}

void SetQuestion(const QString& text)
{
    SetSettingString(kQuestionKey, text);
}

void SetAnswer(const QString& text)
{
    SetSettingString(kAnswerKey, text);
}

void SetUnlockMessage(const QString& text)
{
    SetSettingString(kUnlockKey, text);
}

} // namespace IgnoreSettings
