/*
 * Turns textual fault descriptions into Fault records and hands them out. Add checks the kind and
 * each option against the tables, fills in defaults, and appends. TakeForConnection merges every
 * stream fault that still has uses into one ConnectionFaults, spending one use of each.
 * TakeForRequest gives the first detect or advert answer with uses left. A remaining count of -1
 * means the fault lasts until Clear.
 */
#include "FaultPlan.h"

#include <QStringList>

#include <map>
#include <set>

namespace {

// The stage names accepted by "at=".
const std::map<QString, Stage> kStages = {{QStringLiteral("accept"), Stage::Accept},
                                          {QStringLiteral("opening"), Stage::Opening},
                                          {QStringLiteral("key"), Stage::Key},
                                          {QStringLiteral("login"), Stage::Login},
                                          {QStringLiteral("roster"), Stage::Roster}};

// The kinds accepted by "answer="; Normal has no name, so it cannot be scripted.
const std::map<QString, HttpAnswer> kAnswers = {
    {QStringLiteral("garbage"), HttpAnswer::Garbage}, {QStringLiteral("cut"), HttpAnswer::Cut},
    {QStringLiteral("short"), HttpAnswer::Short},     {QStringLiteral("error"), HttpAnswer::Error},
    {QStringLiteral("close"), HttpAnswer::Close},     {QStringLiteral("silence"), HttpAnswer::Silence}};

// Each kind with the options it takes besides "times".
const std::map<QString, std::set<QString>> kKinds = {
    {QStringLiteral("close"), {QStringLiteral("at")}},
    {QStringLiteral("reset"), {QStringLiteral("at")}},
    {QStringLiteral("silence"), {QStringLiteral("at")}},
    {QStringLiteral("garbage"), {QStringLiteral("at")}},
    {QStringLiteral("flood"), {QStringLiteral("at"), QStringLiteral("bytes")}},
    {QStringLiteral("split"), {QStringLiteral("bytes"), QStringLiteral("gap")}},
    {QStringLiteral("nul-padding"), {}},
    {QStringLiteral("blank-end"), {}},
    {QStringLiteral("bad-iv"), {}},
    {QStringLiteral("refuse-key"), {}},
    {QStringLiteral("refuse-login"), {}},
    {QStringLiteral("long-id"), {QStringLiteral("bytes")}},
    {QStringLiteral("detect"), {QStringLiteral("answer")}},
    {QStringLiteral("advert"), {QStringLiteral("answer")}}};

// Defaults and upper bounds for the "bytes" and "gap" options.
constexpr qsizetype kDefaultFloodBytes = 8 * 1024 * 1024;
constexpr qsizetype kMaxFloodBytes = 256 * 1024 * 1024;
constexpr int kDefaultSplitBytes = 5;
constexpr int kDefaultSplitGapMs = 20;
constexpr int kDefaultSessionIdLength = 64;
constexpr int kMaxSessionIdLength = 4096;

// Fails for text that is not a whole number or lies outside [low, high]. *number is written even
// on failure.
bool ReadNumber(const QString& text, qint64 low, qint64 high, qint64* number)
{
    bool ok = false;
    *number = text.toLongLong(&ok);
    return ok && *number >= low && *number <= high;
}

} // namespace

bool FaultPlan::Add(const QString& description, QString* error)
{
    // Words are separated by spaces; runs of spaces produce no empty words.
    const QStringList words = description.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto fail = [error](const QString& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (words.isEmpty())
        return fail(QStringLiteral("no fault named"));
    const auto kind = kKinds.find(words.first());
    if (kind == kKinds.end())
        return fail(QStringLiteral("unknown fault \"%1\"").arg(words.first()));
    Fault fault;
    fault.kind = kind->first;
    // garbage and flood default to the roster stage and every other kind to accept. The stage
    // matters only for kinds that take "at".
    fault.stage =
        fault.kind == QLatin1String("garbage") || fault.kind == QLatin1String("flood") ? Stage::Roster : Stage::Accept;
    // Kinds that take no "bytes" still get the split default of 5, which nothing reads for them.
    fault.bytes = fault.kind == QLatin1String("flood")     ? kDefaultFloodBytes
                  : fault.kind == QLatin1String("long-id") ? kDefaultSessionIdLength
                                                           : kDefaultSplitBytes;
    fault.gapMs = kDefaultSplitGapMs;
    // "detect" or "advert" without "answer=" answers Garbage.
    fault.answer = HttpAnswer::Garbage;
    for (const QString& word : words.mid(1)) {
        // The option is the text before the first '=' and the value is everything after it. A word
        // without '=' has an empty value, which every check below rejects.
        const QString option = word.section(QLatin1Char('='), 0, 0);
        const QString value = word.section(QLatin1Char('='), 1);
        qint64 number = 0;
        // "times" is allowed for every kind, and any other option must be listed for the kind.
        if (option != QLatin1String("times") && kind->second.count(option) == 0)
            return fail(QStringLiteral("\"%1\" takes no \"%2\"").arg(fault.kind, option));
        if (option == QLatin1String("times")) {
            if (!ReadNumber(value, 1, 1000000, &number))
                return fail(QStringLiteral("times=%1 is not a count").arg(value));
            fault.remaining = static_cast<int>(number);
        } else if (option == QLatin1String("at")) {
            const auto stage = kStages.find(value);
            if (stage == kStages.end())
                return fail(QStringLiteral("at=%1 is not accept, opening, key, login or roster").arg(value));
            fault.stage = stage->second;
        } else if (option == QLatin1String("bytes")) {
            // The bound depends on the kind: 4096 for long-id, 256 MiB otherwise, split included.
            const qint64 most = fault.kind == QLatin1String("long-id") ? kMaxSessionIdLength : kMaxFloodBytes;
            if (!ReadNumber(value, 1, most, &number))
                return fail(QStringLiteral("bytes=%1 is not a size up to %2").arg(value).arg(most));
            fault.bytes = number;
        } else if (option == QLatin1String("gap")) {
            if (!ReadNumber(value, 0, 60000, &number))
                return fail(QStringLiteral("gap=%1 is not a time in ms").arg(value));
            fault.gapMs = static_cast<int>(number);
        } else {
            const auto answer = kAnswers.find(value);
            if (answer == kAnswers.end())
                return fail(QStringLiteral("answer=%1 is not garbage, cut, short, error, close or silence").arg(value));
            fault.answer = answer->second;
        }
    }
    // A repeated option keeps its last value. Each Add appends a separate fault, even when it
    // repeats an earlier one.
    m_faults.push_back(fault);
    return true;
}

// Example with times=2: remaining goes 2 to 1 to 0, and the third call returns false. Spent faults
// stay in the list until Clear.
bool FaultPlan::UsesOnce(Fault& fault)
{
    if (fault.remaining == 0)
        return false;
    if (fault.remaining > 0)
        --fault.remaining;
    return true;
}

ConnectionFaults FaultPlan::TakeForConnection()
{
    ConnectionFaults faults;
    // Faults are applied in order, so a later fault of the same kind overwrites an earlier one's
    // stage; both still spend a use.
    for (Fault& fault : m_faults) {
        const QString& kind = fault.kind;
        // detect and advert are skipped before UsesOnce, so connections never spend their uses.
        if (kind == QLatin1String("detect") || kind == QLatin1String("advert") || !UsesOnce(fault))
            continue;
        if (kind == QLatin1String("close")) {
            faults.closeAt = fault.stage;
        } else if (kind == QLatin1String("reset")) {
            faults.resetAt = fault.stage;
        } else if (kind == QLatin1String("silence")) {
            faults.silenceAt = fault.stage;
        } else if (kind == QLatin1String("garbage")) {
            faults.garbageAt = fault.stage;
        } else if (kind == QLatin1String("flood")) {
            faults.floodAt = fault.stage;
            faults.floodBytes = fault.bytes;
        } else if (kind == QLatin1String("long-id")) {
            faults.sessionIdLength = static_cast<int>(fault.bytes);
        } else if (kind == QLatin1String("split")) {
            faults.splitBytes = static_cast<int>(fault.bytes);
            faults.splitGapMs = fault.gapMs;
        } else {
            // These flags are OR-ed, so any matching fault sets them.
            faults.nulPadding |= kind == QLatin1String("nul-padding");
            faults.blankEnd |= kind == QLatin1String("blank-end");
            faults.badIv |= kind == QLatin1String("bad-iv");
            faults.refuseKey |= kind == QLatin1String("refuse-key");
            faults.refuseLogin |= kind == QLatin1String("refuse-login");
        }
    }
    return faults;
}

// Only the first matching fault with uses left is spent, and later ones stay untouched; with none,
// the answer is Normal.
HttpAnswer FaultPlan::TakeForRequest(bool detection)
{
    const QLatin1String wanted(detection ? "detect" : "advert");
    for (Fault& fault : m_faults) {
        if (fault.kind == wanted && UsesOnce(fault))
            return fault.answer;
    }
    return HttpAnswer::Normal;
}

// The text lists the same kinds, options, defaults and bounds that Add enforces.
const char* FaultPlan::Help()
{
    return "Faults (--fault \"...\" or the command \"fault ...\"; each holds for every later connection or request\n"
           "until \"clear\", or for the next N with times=N; STAGE is accept, opening, key, login or roster):\n"
           "  close [at=STAGE]            close the connection there (default: accept)\n"
           "  reset [at=STAGE]            reset the connection there, so that the client reads an error\n"
           "  silence [at=STAGE]          send nothing more from there on, go on reading (default: accept)\n"
           "  garbage [at=STAGE]          send bytes that are no XML there, then go on (default: roster)\n"
           "  flood [at=STAGE] [bytes=N]  send an element that never ends, N bytes long (default: roster, 8 MiB)\n"
           "  split [bytes=N] [gap=MS]    send everything in pieces of N bytes, MS apart (default: 5, 20)\n"
           "  nul-padding                 pad every encrypted packet with NULs instead of blanks\n"
           "  blank-end                   pad the closing \"</s>\" with blanks instead of NULs\n"
           "  bad-iv                      offer an IV of 17 bytes (\"k3\" of 34 digits)\n"
           "  refuse-key                  answer the key exchange with <cipher type='error'/>, leave the connection\n"
           "  refuse-login                refuse every login as if the digest were wrong\n"
           "  long-id [bytes=N]           a session id of N characters (default: 64) instead of 8\n"
           "  detect answer=KIND          answer \"4starters.php\" with KIND: garbage, cut, short (an \"s\" of 4\n"
           "                              characters), error (HTTP 500), close (no answer) or silence (held open)\n"
           "  advert answer=KIND          the same for \"init_rotate.php\"\n";
}
