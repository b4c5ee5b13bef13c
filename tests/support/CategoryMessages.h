#pragma once

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <vector>

// Catches the Qt messages of one logging category, from any thread, while it lives; the others go on to the handler
// that was there before. One at a time.
class CCategoryMessages
{
public:
    explicit CCategoryMessages(const char* category)
    {
        s_category = category;
        s_messages.clear();
        s_previous = qInstallMessageHandler(Catch);
    }
    ~CCategoryMessages() { qInstallMessageHandler(s_previous); }

    CCategoryMessages(const CCategoryMessages&) = delete;
    CCategoryMessages& operator=(const CCategoryMessages&) = delete;

    std::vector<QString> Messages() const
    {
        std::lock_guard guard(s_lock);
        return s_messages;
    }

private:
    static void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (context.category != nullptr && std::strcmp(context.category, s_category) == 0) {
            std::lock_guard guard(s_lock);
            s_messages.push_back(text);
        } else if (s_previous != nullptr) {
            s_previous(type, context, text);
        }
    }

    static inline const char* s_category = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_lock;
    static inline std::vector<QString> s_messages;
};
