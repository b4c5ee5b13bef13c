/*
 * Copies an older archive folder into the archive. Run asks the view for a folder and ImportFolder
 * walks messages, SMS and chats in turn. For each pair, ImportPair finds the index and data file
 * whatever their case, reads both whole and writes under one transaction, committed only when
 * WriteRecords reaches the end. Each record is read by CLegacyArchiveReader and passed through
 * Written, which writes what is sound and says where damage lies. m_stop is checked between pairs
 * and before each record; m_nDamaged sums damage for the closing status.
 */
#include "LegacyArchiveImport.h"

#include "ILegacyImportView.h"
#include "LegacyArchiveReader.h"

#include "ArchiveDatabase.h"
#include "ArchiveTransaction.h"
#include "LogSink.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// SetProgress runs from 0 to this value through each file.
constexpr int kProgressEnd = 1000;
const QString kTag = QStringLiteral("ARIM");

// Indexed by the Pair value, so kNames must stay in the enum's order.
struct PairNames
{
    const char* index;
    const char* data;
};

// The whole file, opened for reading only; nothing, with errno in `error`, when it cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString& path, int& error)
{
    // O_CLOEXEC keeps the descriptor from passing to child processes.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        error = errno;
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    ssize_t count = 0;
    // Reads in 64 KiB chunks until end of file (0) or an error (below 0).
    while ((count = ::read(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    // Zero on a clean end, so the caller's ENOENT test sees no stale error.
    error = count < 0 ? errno : 0;
    ::close(file);
    if (count < 0)
        return std::nullopt;
    return bytes;
}

zaqMessage ChatLineMessage(const LegacyChatLine& line, const LegacyChat& chat, bool first)
{
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    // Only a conversation's first line carries the contact and net class; the other lines leave
    // them zeroed.
    if (first) {
        // Points into chat's strings, which live until the write of the line returns.
        message.contact.contactId = reinterpret_cast<const char16_t*>(chat.contactId.utf16());
        message.contact.netClass = reinterpret_cast<const char16_t*>(chat.netClass.utf16());
    }
    message.text = reinterpret_cast<const char16_t*>(line.text.utf16());
    message.flags = line.flags;
    message.time = line.time;
    return message;
}

size_t RecordSize(CLegacyArchiveImport::Pair pair)
{
    switch (pair) {
    case CLegacyArchiveImport::Pair::kMessages:
        return CLegacyArchiveReader::kMessageRecordSize;
    case CLegacyArchiveImport::Pair::kSms:
        return CLegacyArchiveReader::kSmsRecordSize;
    case CLegacyArchiveImport::Pair::kChats:
        // kChats leaves the switch and falls to the chat record size below.
        break;
    }
    return CLegacyArchiveReader::kChatRecordSize;
}

// Hands what was read to `write`; answers the damage, when the record is damaged: whether it lies in the data file.
template <typename Item, typename Write> std::optional<bool> Written(const LegacyRecord<Item>& read, Write write)
{
    // A damaged record still writes its item when keepsItem is set, such as a conversation cut by
    // the end of the data file.
    if (read.state == LegacyRecord<Item>::kItem || read.keepsItem)
        write(read.item);
    if (read.state == LegacyRecord<Item>::kDamaged)
        return read.damagedData;
    // Neither an item nor damaged: nothing written, nothing reported.
    return std::nullopt;
}

} // namespace

CLegacyArchiveImport::CLegacyArchiveImport(CArchiveDatabase& archive, ILegacyImportView& view)
    : m_archive(archive), m_view(view)
{
}

void CLegacyArchiveImport::Run()
{
    m_view.SetStatus(QStringLiteral("Podaj ścieżkę do folderu 'Database' z profilu ktory chcesz zaimportować"));
    const QString folder = m_view.ChooseFolder();
    if (folder.isEmpty()) {
        m_view.SetStatus(QStringLiteral("Anulowano"));
        return;
    }
    ImportFolder(folder);
    // A stopped run leaves the status as it was, with no closing message.
    if (IsStopped())
        return;
    if (m_nDamaged == 0)
        m_view.SetStatus(QStringLiteral("Operacja importu zakończona."));
    else
        m_view.SetStatus(
            QStringLiteral("Operacja importu zakończona. Pominięto uszkodzone rekordy: %1.").arg(m_nDamaged));
}

void CLegacyArchiveImport::ImportFolder(const QString& folder)
{
    // Each pair gets its own transaction, so a stop during chats keeps the committed messages and
    // SMS.
    const std::pair<Pair, const char*> steps[] = {
        {Pair::kMessages, "Importuję wiadomości..."},
        {Pair::kSms, "Importuję SMS'y..."},
        {Pair::kChats, "Importuję rozmowy..."},
    };
    for (const auto& [pair, status] : steps) {
        if (IsStopped())
            return;
        m_view.SetStatus(QString::fromUtf8(status));
        ImportPair(folder, pair);
    }
}

void CLegacyArchiveImport::Stop()
{
    m_stop = true;
}

bool CLegacyArchiveImport::IsStopped() const
{
    return m_stop;
}

QString CLegacyArchiveImport::FindFile(const QString& folder, const QString& name)
{
    const QDir directory(folder);
    for (const QString& entry : directory.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return directory.filePath(entry);
    }
    return directory.filePath(name);
}

void CLegacyArchiveImport::ImportPair(const QString& folder, Pair pair)
{
    static const PairNames kNames[] = {
        {"msgs.idx", "msgs.dat"},
        {"sms.idx", "sms.dat"},
        {"chats.idx", "chats.dat"},
    };
    const PairNames& names = kNames[static_cast<int>(pair)];
    const QString indexName = FindFile(folder, QString::fromLatin1(names.index));
    const QString dataName = FindFile(folder, QString::fromLatin1(names.data));
    std::optional<QByteArray> files[2];
    const QString* paths[2] = {&indexName, &dataName};
    // Both files are read; an error is shown only for the chats pair and never for a missing file.
    for (int i = 0; i < 2; ++i) {
        int error = 0;
        files[i] = ReadWholeFile(*paths[i], error);
        if (!files[i] && pair == Pair::kChats && error != ENOENT)
            m_view.ShowError(QStringLiteral("Error opening %1 : %2").arg(*paths[i]).arg(error));
    }
    // One missing file skips the whole pair without a message.
    if (!files[0] || !files[1])
        return;
    // Progress restarts at 0 for each file.
    m_view.SetProgress(0);
    try {
        // Leaving this scope without Commit, by exception or a false return, rolls back the whole
        // pair.
        CArchiveTransaction transaction(m_archive);
        if (WriteRecords(pair, indexName, dataName, *files[0], *files[1]))
            transaction.Commit();
    } catch (const std::exception& error) {
        // The exception ends only this pair; ImportFolder goes on to the next.
        ReportArchiveError(error, QStringLiteral("Nie udało się zaimportować archiwum: %1"));
    }
}

bool CLegacyArchiveImport::WriteRecords(Pair pair, const QString& indexName, const QString& dataName,
                                        const QByteArray& index, const QByteArray& data)
{
    const size_t recordSize = RecordSize(pair);
    const size_t count = CLegacyArchiveReader::RecordCount(index, recordSize);
    size_t damaged = 0;
    for (size_t record = 0; record < count; ++record) {
        if (IsStopped())
            return false;
        // Progress is shown before each record, from where that record starts in the index.
        ShowProgress(record, recordSize, static_cast<size_t>(index.size()));
        // Records are numbered from 1 in the log.
        if (const std::optional<bool> damagedData = WriteRecord(pair, index, data, record)) {
            CLogSink::WriteLog(kTag,
                               QStringLiteral("Damaged record %1 of (%2) skipped")
                                   .arg(record + 1)
                                   .arg(*damagedData ? dataName : indexName),
                               0);
            ++damaged;
        }
    }
    if (damaged > 0)
        ReportDamage(indexName, dataName, damaged);
    // True even with damaged records, so the sound ones are committed.
    return true;
}

std::optional<bool> CLegacyArchiveImport::WriteRecord(Pair pair, QByteArrayView index, QByteArrayView data,
                                                      size_t record)
{
    switch (pair) {
    case Pair::kMessages:
        return Written(CLegacyArchiveReader::ReadMessage(index, data, record), [this](const LegacyMessage& message) {
            m_archive.WriteMessage(message.contactId, message.netClass, message.text, QString(), message.time,
                                   message.flags);
        });
    case Pair::kSms:
        return Written(CLegacyArchiveReader::ReadSms(index, data, record), [this](const LegacySms& sms) {
            m_archive.WriteSms(sms.phoneNumber, sms.text, QString(), sms.flags, sms.time);
        });
    case Pair::kChats:
        break;
    }
    return Written(CLegacyArchiveReader::ReadChat(index, data, record), [this](const LegacyChat& chat) {
        // Starts at -1 for each chat, so every legacy chat begins a new conversation and its first
        // line carries the contact.
        int32_t conversation = -1;
        for (const LegacyChatLine& line : chat.lines)
            m_archive.WriteChatLine(conversation, ChatLineMessage(line, chat, conversation < 0));
    });
}

void CLegacyArchiveImport::ReportDamage(const QString& indexName, const QString& dataName, size_t damaged)
{
    // Added across pairs for Run's closing status.
    m_nDamaged += damaged;
    const QString text = QStringLiteral("Pliki %1 i %2 są uszkodzone, pominięto uszkodzone rekordy: %3.")
                             .arg(indexName, dataName)
                             .arg(damaged);
    m_view.SetStatus(text);
    CLogSink::WriteLog(kTag, text, -2);
}

void CLegacyArchiveImport::ShowProgress(size_t record, size_t recordSize, size_t indexSize)
{
    // Computed in 64 bits so the multiplication by 1000 cannot overflow; record 5 of 20-byte
    // records in a 200-byte index gives 100 * 1000 / 200 = 500.
    const uint64_t position = static_cast<uint64_t>(record) * recordSize;
    m_view.SetProgress(static_cast<int>(position * kProgressEnd / indexSize));
}
