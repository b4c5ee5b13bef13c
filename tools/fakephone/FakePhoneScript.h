#pragma once

#include <set>
#include <string>
#include <vector>

// How the simulated phone behaves: read from a script file of one setting per line ("#" starts a comment).
//
//   echo whole | bytes [PAUSE_MS] | none   echo of what the phone receives: each command line (or PDU) in one write,
//                                          every byte in a write of its own (PAUSE_MS apart, 10 unless given), or
//                                          none at all; ATE0 and ATE1 are answered OK and change nothing
//   mode pdu | text | text-only            message format at the start; text mode holds until AT+CMGF=0, which
//                                          a text-only phone refuses with ERROR
//   refuse-memory NAME...                  AT+CPMS of these memories (MT, ME, SM, SR) answers +CMS ERROR: 302
//   refuse-listing NAME...                 AT+CMGL while one of these memories is selected answers +CMS ERROR: 302
//   refuse-cnmi SETTING...                 AT+CNMI=SETTING (as "2,0,0,1,0") answers ERROR
//   cms-error CODE PDU|* [TIMES]           that PDU (any PDU for "*") is refused with +CMS ERROR: CODE, TIMES times
//                                          or always
//   report DELAY_MS STATUS [nosmsc]        every sent PDU that asks for a status report gets one with TP-ST STATUS,
//                                          DELAY_MS after the send or after the AT+CNMI that asked for reports,
//                                          whichever came later: as a "+CDS:" line in one write when AT+CNMI asked for
//                                          direct reports (without the service-centre field with "nosmsc"), or stored
//                                          in "SR" and announced with "+CDSI:" when it asked for stored ones
//   stored MEMORY STAT PDU                 a message in ME, SM or SR (STAT 0-3), listed by AT+CMGL and read by AT+CMGR
//   endless COMMAND [LINE]                 COMMAND is answered by LINE (RING unless given) over and over, until the
//                                          phone receives anything more
//   cnmi SETTING                           the phone starts with AT+CNMI=SETTING in force, as an earlier job left it
//   unplug COMMAND DELAY_MS                the line drops DELAY_MS after the phone received COMMAND: the phone closes
//                                          its side of the terminal and answers nothing more
//   drip COMMAND|PDU INTERVAL_MS           once the phone received COMMAND (with PDU: once it accepted a PDU), it
//                                          answers nothing more and sends a "." every INTERVAL_MS for ever
//   silent COMMAND                         once the phone received COMMAND, it answers nothing more (it still
//                                          echoes what it receives), as a phone that hung
enum class FakeEcho
{
    Whole,
    Bytes,
    None
};

struct FakeCmsError
{
    int code = 0;
    std::string pdu; // upper-case hex, or "*"
    int times = -1;  // -1: always
};

struct FakeStoredMessage
{
    std::string memory;
    int stat = 0;
    std::string pdu; // upper-case hex
};

struct FakePhoneScript
{
    FakeEcho echo = FakeEcho::Whole;
    int echoPauseMs = 10;
    bool textMode = false;
    bool textOnly = false;
    std::set<std::string> refusedMemories;
    std::set<std::string> refusedListings;
    std::set<std::string> refusedCnmi;
    std::vector<FakeCmsError> cmsErrors;
    bool report = false;
    int reportDelayMs = 0;
    int reportStatus = 0;
    bool reportWithoutSmsc = false;
    std::vector<FakeStoredMessage> stored;
    std::string endlessCommand;
    std::string endlessLine = "RING";
    std::string initialCnmi;
    std::string unplugCommand;
    int unplugDelayMs = 0;
    std::string dripCommand; // upper case; "PDU" for an accepted PDU
    int dripIntervalMs = 0;
    std::string silentCommand; // upper case
};

// Reads a script. On a line it cannot read: false, and `error` says "line N: ..." (what was read before stays in
// `script`).
bool ParseFakePhoneScript(const std::string& text, FakePhoneScript& script, std::string& error);

// True when `text` is a non-empty even run of hexadecimal digits.
bool IsHexPdu(const std::string& text);
