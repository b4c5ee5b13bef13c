/*
 * Records, under one lock, the user's value of each variable the program overrides, so that
 * started programs can be given the user's environment back.
 */
#include "OwnEnvironment.h"

#include <QProcess>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

std::mutex g_lock;
// The user's value of each variable the program set, or nothing when the user had none.
std::map<std::string, std::optional<QByteArray>> g_userValues;

} // namespace

void SetOwnEnvironmentVariable(const char* name, const QByteArray& value)
{
    const std::lock_guard guard(g_lock);
    // Only the first call for a name records the user's value; a later call must not record the
    // program's own value as the user's.
    if (g_userValues.find(name) == g_userValues.end())
        g_userValues[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
}

QProcessEnvironment UserProcessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::lock_guard guard(g_lock);
    for (const auto& [name, userValue] : g_userValues) {
        const QString key = QString::fromLocal8Bit(name);
        // A variable the user never had is removed, so one set only by the program is absent from
        // the started program's environment.
        if (userValue)
            environment.insert(key, QString::fromLocal8Bit(*userValue));
        else
            environment.remove(key);
    }
    return environment;
}

bool StartDetachedWithUserEnvironment(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(UserProcessEnvironment());
    return process.startDetached();
}
