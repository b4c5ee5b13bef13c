#pragma once

#include <QString>

#include <optional>
#include <vector>

// Where in a connection's life a fault strikes: right after the accept, at the client's stream opening, at its
// key exchange, at its login, or once its roster has gone out.
enum class Stage
{
    Accept,
    Opening,
    Key,
    Login,
    Roster
};

// How a detection or advert request is answered.
enum class HttpAnswer
{
    Normal,
    Garbage,
    Cut,
    Short,
    Error,
    Close,
    Silence
};

// The faults one connection meets.
struct ConnectionFaults
{
    std::optional<Stage> closeAt;
    std::optional<Stage> resetAt;
    std::optional<Stage> silenceAt;
    std::optional<Stage> garbageAt;
    std::optional<Stage> floodAt;
    qsizetype floodBytes = 0;
    int splitBytes = 0;
    int splitGapMs = 0;
    bool nulPadding = false;
    bool blankEnd = false;
    bool badIv = false;
    bool refuseKey = false;
    bool refuseLogin = false;
    // The length of the session id; 0 for the usual 8 characters.
    int sessionIdLength = 0;
};

// The scripted faults: each stays until Clear, or for as many connections (requests) as its "times" says.
class FaultPlan
{
public:
    // Adds a fault from its description, e.g. "close at=accept times=11"; false with the reason when it is none.
    bool Add(const QString& description, QString* error);
    void Clear() { m_faults.clear(); }

    // The faults of a new connection; each counted fault has one use fewer afterwards.
    ConnectionFaults TakeForConnection();
    // The answer to a request of "4starters.php" (detect) or "init_rotate.php" (advert).
    HttpAnswer TakeForRequest(bool detection);

    // The faults' descriptions, for --help.
    static const char* Help();

private:
    struct Fault
    {
        QString kind;
        Stage stage = Stage::Accept;
        qsizetype bytes = 0;
        int gapMs = 0;
        HttpAnswer answer = HttpAnswer::Normal;
        int remaining = -1;
    };

    static bool UsesOnce(Fault& fault);

    std::vector<Fault> m_faults;
};
