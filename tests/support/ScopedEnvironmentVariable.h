#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// One environment variable that a test changes: whatever it held (or that it was unset) comes back when the guard
// ends, also when the test fails on the way.
class ScopedEnvironmentVariable
{
public:
    explicit ScopedEnvironmentVariable(const char* name)
        : m_name(name), m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
    }
    ~ScopedEnvironmentVariable() { m_saved ? qputenv(m_name, *m_saved) : qunsetenv(m_name); }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void Set(const QByteArray& value) { qputenv(m_name, value); }
    void Unset() { qunsetenv(m_name); }

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};
