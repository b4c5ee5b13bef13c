#pragma once

#include "PluginHost.h"

#include "zaq/zaqHostTable.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqSettings.h"
#include "zaq/zaqTransfer.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

// A host table for the file-transfer tests, safe to call from the transfers' workers: it answers the settings from
// maps, keeps the log, plays the transfer window (rows and their progress reports) and answers the offer's question
// as scripted. One at a time.
class TransferHost
{
public:
    struct Report
    {
        intptr_t handle;
        int32_t state;
        QString text;
        uint64_t bytes;
    };
    struct Row
    {
        QString name; // the contact of a transfer row, the file of a file row
        intptr_t transfer = 0;
        int32_t state = 0;
        int32_t direction = 0;
        QString folder;
        uint64_t size = 0;
    };

    TransferHost()
    {
        s_current = this;
        m_table.callService = &CallService;
        CPluginHost::Attach(&m_table);
        CPluginHost::SetSettingsStore(reinterpret_cast<zaqSettingsStore>(this));
    }
    ~TransferHost()
    {
        CPluginHost::Detach();
        s_current = nullptr;
    }

    QMap<QString, QString> strings;
    QMap<QString, int32_t> ints;
    // The answer to the offer's question and the folder the user leaves in it (empty: the one proposed).
    int32_t answer = ZAQ_TRANSFER_ANSWER_YES;
    QString chosenFolder;
    // What happens while the question is open, before it is answered: the real one runs an event loop.
    std::function<void()> whileAsking;
    // Runs on the reporting thread (a transfer's worker) after each progress report is kept.
    std::function<void(const Report&)> afterReport;

    // The progress function the host writes into transfer records.
    static zaqUpdateTransferProc ProgressProc() { return &Progress; }
    // Forgets what was logged, reported and asked.
    void Clear()
    {
        std::lock_guard guard(m_lock);
        m_log.clear();
        m_reports.clear();
        m_questions.clear();
        m_calls.clear();
    }

    QStringList LogTexts(const QString& tag = QStringLiteral("TLFT")) const
    {
        std::lock_guard guard(m_lock);
        QStringList texts;
        for (const auto& [lineTag, text] : m_log)
            if (lineTag == tag)
                texts << text;
        return texts;
    }
    bool Logged(const QString& text) const { return LogTexts().contains(text); }
    std::vector<Report> Reports() const
    {
        std::lock_guard guard(m_lock);
        return m_reports;
    }
    // The last report on a row, or a state of 0 when there was none.
    Report Last(intptr_t handle) const
    {
        std::lock_guard guard(m_lock);
        for (auto report = m_reports.rbegin(); report != m_reports.rend(); ++report)
            if (report->handle == handle)
                return *report;
        return {handle, 0, {}, 0};
    }
    std::vector<int32_t> States(intptr_t handle) const
    {
        std::vector<int32_t> states;
        for (const Report& report : Reports())
            if (report.handle == handle && (states.empty() || states.back() != report.state))
                states.push_back(report.state);
        return states;
    }
    std::vector<Row> Rows() const
    {
        std::lock_guard guard(m_lock);
        return m_rows;
    }
    QStringList Questions() const
    {
        std::lock_guard guard(m_lock);
        return m_questions;
    }
    QStringList Calls() const
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }

private:
    static QString Text(const char16_t* text) { return text != nullptr ? QString::fromUtf16(text) : QString(); }

    static int32_t Progress(intptr_t handle, const zaqTransferState* state)
    {
        const Report report{handle, state->state, Text(state->statusText), state->bytes};
        {
            std::lock_guard guard(s_current->m_lock);
            s_current->m_reports.push_back(report);
        }
        if (s_current->afterReport)
            s_current->afterReport(report);
        return 0;
    }

    static zaqResult CallService(const char16_t* name, zaqWParam wParam, zaqLParam)
    {
        TransferHost& host = *s_current;
        const QString service = Text(name);
        if (service == u"ZAQ/Settings/Get")
            return host.GetSetting(reinterpret_cast<zaqSettingValue*>(wParam));
        if (service == u"ZAQ/FTAskForConfirmation")
            return host.Ask(reinterpret_cast<zaqTransferConfirm*>(wParam));
        std::lock_guard guard(host.m_lock);
        host.m_calls << service;
        if (service == u"ZAQ/Log") {
            const auto* entry = reinterpret_cast<const zaqLogEntry*>(wParam);
            host.m_log.emplace_back(Text(entry->tag), Text(entry->text));
            return 0;
        }
        if (service == u"ZAQ/FTInitTransfer") {
            auto* transfer = reinterpret_cast<zaqTransfer*>(wParam);
            transfer->updateTransfer = &Progress;
            host.m_rows.push_back(
                {Text(transfer->contactId), 0, transfer->state, transfer->direction, Text(transfer->targetFolder), 0});
            return static_cast<zaqResult>(host.m_rows.size());
        }
        if (service == u"ZAQ/FTAddFile") {
            const auto* file = reinterpret_cast<const zaqTransferFile*>(wParam);
            host.m_rows.push_back({Text(file->path), file->transfer, file->state, 0, {}, file->fileSize});
            return static_cast<zaqResult>(host.m_rows.size());
        }
        return 0;
    }

    zaqResult GetSetting(zaqSettingValue* record)
    {
        std::lock_guard guard(m_lock);
        const QString key = Text(record->key);
        if (record->type == zaqSettingInt) {
            record->value.intValue = ints.value(key);
            return ints.contains(key) ? 1 : 0;
        }
        if (!strings.contains(key))
            return 0;
        const QString value = strings.value(key);
        const qsizetype bytes = (value.size() + 1) * 2;
        if (record->capacity < bytes) {
            record->capacity = static_cast<int32_t>(bytes);
            return -1;
        }
        std::copy_n(value.utf16(), value.size() + 1, record->value.buffer);
        return 1;
    }

    zaqResult Ask(zaqTransferConfirm* confirm)
    {
        if (whileAsking)
            whileAsking();
        std::lock_guard guard(m_lock);
        m_questions << Text(confirm->text) + u'|' + Text(confirm->folder) + u'|' + QString::number(confirm->capacity) +
                           u'|' + Text(confirm->sender);
        if (!chosenFolder.isEmpty()) {
            std::fill_n(confirm->folder, confirm->capacity, u'\0');
            std::copy_n(chosenFolder.utf16(), chosenFolder.size(), confirm->folder);
        }
        return answer;
    }

    zaqHostTable m_table{};
    mutable std::mutex m_lock;
    std::vector<std::pair<QString, QString>> m_log;
    QStringList m_calls;
    QStringList m_questions;
    std::vector<Report> m_reports;
    std::vector<Row> m_rows;
    static inline TransferHost* s_current = nullptr;
};
