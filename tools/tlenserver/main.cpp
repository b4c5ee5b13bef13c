// zaq-tlenserver: a Tlen server of our own on 127.0.0.1 for the Tlen plug-in's tests and for trying the plug-in by
// hand. See --help.
#include "AvatarHttpServer.h"
#include "FaultPlan.h"
#include "TlenAccounts.h"
#include "TlenServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// The text ends with the accounts heading because PrintUsage prints the example accounts right
// after it.
const char kUsage[] =
    "Usage: zaq-tlenserver [options]\n"
    "A Tlen server on 127.0.0.1 for the Tlen plug-in: the stream (opening, RSA key exchange, AES-128-CBC, login\n"
    "digest, roster, keep-alive, \"tcfg\", \"</s>\") on one port, \"4starters.php\" and \"init_rotate.php\" over HTTP\n"
    "on another, avatars over HTTP on a third, pictures on a fourth. It prints \"tlen 127.0.0.1 PORT\",\n"
    "\"http 127.0.0.1 PORT\", \"avatar 127.0.0.1 PORT\" and \"picture 127.0.0.1 PORT\" first, then runs until it is "
    "ended\n"
    "(\"quit\", SIGTERM or Ctrl+C).\n"
    "\n"
    "Options:\n"
    "  --accounts FILE      the accounts (UTF-8 XML, below); without it the example below is served\n"
    "  --port N             the stream's port (default: a free one)\n"
    "  --http-port N        the HTTP port (default: a free one)\n"
    "  --avatar-port N      the avatar server's HTTP port (default: a free one)\n"
    "  --picture-port N     the picture server's port (default: a free one)\n"
    "  --avatar USER=FILE   USER's avatar, served to clients from the start\n"
    "  --rsa-bits N         the size of the RSA key made at start, 512 to 4096 (default: 1024)\n"
    "  --fault DESCRIPTION  a scripted fault (below); may be given more than once\n"
    "  --journal FILE       append the journal to FILE (\"-\": standard output)\n"
    "  --print-config       print what to put into [Tlen] of ~/.config/zaq/zaq.conf and the accounts to enter\n"
    "  --help               this text\n"
    "\n"
    "Accounts file (\"user\" is the name before \"@\"; an item's attributes go into the roster answer, its name and\n"
    "group in ISO-8859-2 URL-encoded; \"subscription\" is \"both\" unless given):\n";

const char kJournalHelp[] =
    "Journal (one line per event, the stream's bytes taken as ISO-8859-1, control bytes escaped as \\n, \\r, \\xNN;\n"
    "N is the connection's number, counted from 1):\n"
    "  N accept | N open TEXT | N recv TEXT | N send TEXT | N keepalive | N key ok | N key refused | N key bad WHY\n"
    "  N login USER | N login refused USER WHY | N roster USER COUNT | N tcfg | N fault NAME | N end\n"
    "  N error WHY | N close | http PATH?QUERY ANSWER\n"
    "\"recv\" is a packet the client sent as it wrote it, \"send\" one the server sent before padding and encryption.\n"
    "\n"
    "In a test: start the program, read the two port lines, put the [Tlen] values into zaq/zaq.conf under the test's\n"
    "$XDG_CONFIG_HOME, write commands to its standard input and read the journal file; or link the library\n"
    "zaq_tlenserver and use TlenServer on the test's own event loop (RunCommand, SetJournal).\n"
    "By hand in the background, give it \"< /dev/null\": a background program reading the terminal is stopped.\n";

// avatars keeps each --avatar value as given, "USER=FILE", and main splits it only after the
// accounts have loaded.
struct Settings
{
    QString accounts;
    QString journal;
    QStringList faults;
    QStringList avatars;
    TlenServer::Options options;
    bool printConfig = false;
};

void PrintUsage()
{
    std::fputs(kUsage, stdout);
    std::fputs(TlenAccounts::ExampleText().constData(), stdout);
    std::fputs("\n", stdout);
    std::fputs(FaultPlan::Help(), stdout);
    std::fputs("\n", stdout);
    std::fputs(TlenServer::CommandHelp(), stdout);
    std::fputs("\n", stdout);
    std::fputs(kJournalHelp, stdout);
}

// Example: "70000" parses but is over 65535, so the answer is false. Text that is not a number
// fails through ok.
bool ReadPort(const QString& text, quint16* port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    *port = static_cast<quint16>(value);
    return ok && value <= 65535;
}

// Reads the command line; false with the reason (empty after --help) when the server should not start.
bool ReadArguments(const QStringList& arguments, Settings* settings, QString* error)
{
    // --help and --print-config take no value, and every other option takes the next argument. So
    // an unknown option given last, such as "--what", is reported as "needs a value, or is
    // unknown".
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& option = arguments[index];
        if (option == QLatin1String("--help")) {
            // Returns false with error left untouched, and main reads that empty error as a clean
            // exit with 0.
            PrintUsage();
            return false;
        }
        if (option == QLatin1String("--print-config")) {
            settings->printConfig = true;
            continue;
        }
        if (index + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value, or is unknown (see --help)").arg(option);
            return false;
        }
        const QString& value = arguments[++index];
        bool ok = true;
        if (option == QLatin1String("--accounts")) {
            settings->accounts = value;
        } else if (option == QLatin1String("--journal")) {
            settings->journal = value;
        } else if (option == QLatin1String("--fault")) {
            settings->faults.append(value);
        } else if (option == QLatin1String("--port")) {
            ok = ReadPort(value, &settings->options.streamPort);
        } else if (option == QLatin1String("--http-port")) {
            ok = ReadPort(value, &settings->options.httpPort);
        } else if (option == QLatin1String("--avatar-port")) {
            ok = ReadPort(value, &settings->options.avatarPort);
        } else if (option == QLatin1String("--picture-port")) {
            ok = ReadPort(value, &settings->options.picturePort);
        } else if (option == QLatin1String("--avatar")) {
            settings->avatars.append(value);
            // Only the presence of "=" is checked here; whether FILE can be read is found out in
            // main.
            ok = value.contains(QLatin1Char('='));
        } else if (option == QLatin1String("--rsa-bits")) {
            // Example: "100" parses but is below 512, so the option is refused.
            settings->options.rsaBits = value.toInt(&ok);
            ok = ok && settings->options.rsaBits >= 512 && settings->options.rsaBits <= 4096;
        } else {
            *error = QStringLiteral("unknown option %1 (see --help)").arg(option);
            return false;
        }
        if (!ok) {
            *error = QStringLiteral("%1 %2: not a valid value").arg(option, value);
            return false;
        }
    }
    return true;
}

// Each line is flushed because standard output to a pipe is buffered, and a test reading the port
// lines would otherwise wait.
void PrintLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintConfig(const TlenServer& server, const TlenAccounts& accounts)
{
    PrintLine(QStringLiteral("\n# Put into ~/.config/zaq/zaq.conf:\n") + server.ConfigText());
    PrintLine(
        QStringLiteral("# Then start zaq, switch corvet on (\"Narzędzia\" -> \"Opcje...\" -> \"Wtyczki\": right-click"
                       " its row, \"Start automatyczny\", then \"Włącz\") and type, on its page \"Sieci\" ->"
                       " \"tlen.pl\", one of these as user and password:"));
    for (const auto& [user, account] : accounts.All())
        PrintLine(QStringLiteral("#   %1@tlen.pl  %2").arg(user, account.password));
}

// Runs the commands that arrive on standard input, a line each, until it ends.
class CommandReader
{
public:
    // The notifier watches descriptor 0, so commands run on the server's own event loop, between
    // its network events.
    explicit CommandReader(TlenServer& server) : m_server(server), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { Read(); });
    }

private:
    void Read()
    {
        char chunk[4096];
        // At most 4096 bytes are read per wake-up. A longer burst arrives over several
        // activations, and m_pending joins the pieces.
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        // End of input or a read error turns the notifier off, so it stops firing on the readable
        // end. The server keeps running, which is why "< /dev/null" works.
        if (count <= 0) {
            m_notifier.setEnabled(false);
            return;
        }
        m_pending.append(chunk, count);
        qsizetype end = 0;
        // Every whole line in the buffer runs in this one pass, so commands written together run
        // with no event-loop turn between them. A line still missing its "\n" waits for the next
        // read.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            // Trimming removes a trailing "\r" and surrounding blanks before the command is read.
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            Run(line);
        }
    }

    void Run(const QString& line)
    {
        // Blank lines get no answer, so there is exactly one answer per command.
        if (line.isEmpty())
            return;
        // quit is handled here, not by RunCommand. Its "ok" is printed and flushed before the loop
        // is asked to end, and exec then returns 0.
        if (line == QLatin1String("quit")) {
            PrintLine(QStringLiteral("ok"));
            QCoreApplication::quit();
            return;
        }
        PrintLine(m_server.RunCommand(line));
    }

    TlenServer& m_server;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};

} // namespace

// Exit codes: 0 after --help or quit; 2 for bad arguments, accounts, faults, avatar files or
// journal file; 1 when Start cannot get its key or ports.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Settings settings;
    QString error;
    if (!ReadArguments(QCoreApplication::arguments(), &settings, &error)) {
        if (error.isEmpty())
            return 0;
        std::fprintf(stderr, "zaq-tlenserver: %s\n", qPrintable(error));
        return 2;
    }
    TlenAccounts accounts;
    // Without --accounts the example text is parsed, so the accounts --help shows are the ones
    // served.
    const bool loaded = settings.accounts.isEmpty() ? accounts.Parse(TlenAccounts::ExampleText(), &error)
                                                    : accounts.Load(settings.accounts, &error);
    if (!loaded) {
        std::fprintf(stderr, "zaq-tlenserver: %s\n", qPrintable(error));
        return 2;
    }
    TlenServer server(accounts, settings.options);
    // Faults are added before Start, so they already apply to the first connection.
    for (const QString& fault : settings.faults) {
        if (!server.Faults().Add(fault, &error)) {
            std::fprintf(stderr, "zaq-tlenserver: --fault %s: %s\n", qPrintable(fault), qPrintable(error));
            return 2;
        }
    }
    for (const QString& avatar : settings.avatars) {
        // Everything after the first "=" is the path and the part before it is the user:
        // "bob=a=b.png" reads the file "a=b.png" for bob.
        QFile file(avatar.section(QLatin1Char('='), 1));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zaq-tlenserver: --avatar %s: %s\n", qPrintable(avatar),
                         qPrintable(file.errorString()));
            return 2;
        }
        server.Avatars().SetAvatar(avatar.section(QLatin1Char('='), 0, 0), file.readAll());
    }
    std::unique_ptr<QFile> journal;
    if (!settings.journal.isEmpty()) {
        journal = std::make_unique<QFile>(settings.journal);
        // "-" wraps standard output instead of opening a file, and a named file is appended to,
        // not truncated.
        const bool opened = settings.journal == QLatin1String("-")
                                ? journal->open(stdout, QIODevice::WriteOnly)
                                : journal->open(QIODevice::WriteOnly | QIODevice::Append);
        if (!opened) {
            std::fprintf(stderr, "zaq-tlenserver: %s: %s\n", qPrintable(settings.journal),
                         qPrintable(journal->errorString()));
            return 2;
        }
        // Each line is flushed at once, so a test reading the file sees events as they happen.
        server.SetJournal([&journal](const QString& line) {
            journal->write(line.toUtf8() + '\n');
            journal->flush();
        });
    }
    if (!server.Start(&error)) {
        std::fprintf(stderr, "zaq-tlenserver: %s\n", qPrintable(error));
        return 1;
    }
    // These lines are printed after Start, so ports the system chose are the real ones. Their
    // order is fixed, and tests match the first two lines.
    PrintLine(QStringLiteral("tlen 127.0.0.1 %1").arg(server.StreamPort()));
    PrintLine(QStringLiteral("http 127.0.0.1 %1").arg(server.HttpPort()));
    PrintLine(QStringLiteral("avatar 127.0.0.1 %1").arg(server.AvatarPort()));
    PrintLine(QStringLiteral("picture 127.0.0.1 %1").arg(server.PicturePort()));
    if (settings.printConfig)
        PrintConfig(server, accounts);
    // Standard input is only read once the port lines are out, so whoever drives it sees them
    // before any answer.
    CommandReader commands(server);
    return QCoreApplication::exec();
}
