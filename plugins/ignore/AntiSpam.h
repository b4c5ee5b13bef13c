#pragma once

#include "zaq/zaqMessage.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

// The question for strangers: a chat message from a sender who is not on the contact list and was never unlocked is
// answered with the question (at most once in 30 s) and swallowed; the expected answer unlocks the sender. The keys
// are the ignore keys ("contact id/net class"); both maps live in memory only.
class CAntiSpam
{
public:
    using Clock = std::function<int64_t()>; // seconds since 1970

    explicit CAntiSpam(Clock clock);

    // 1 when the incoming message is consumed (never shown), 0 when it passes.
    int32_t Check(const zaqMessage& message, const QString& key);
    // The user wrote to the contact: it is no stranger from now on.
    void Unlock(const QString& key);
    bool IsUnlocked(const QString& key) const;
    // Strangers asked and still within the quiet time; older question times are forgotten.
    qsizetype PendingQuestions() const { return m_questionTimes.size(); }

    static constexpr int64_t kQuietSeconds = 30;

private:
    bool IsStranger(const zaqMessage& message, const QString& key) const;
    void ForgetOldQuestions(int64_t now);
    static void SendReply(const zaqMessage& incoming, const QString& text);

    Clock m_clock;
    QHash<QString, int32_t> m_unlocked;
    QHash<QString, int64_t> m_questionTimes;
};
