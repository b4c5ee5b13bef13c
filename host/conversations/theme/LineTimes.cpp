#include "LineTimes.h"

#include <ctime>

namespace {

void AppendTwoDigits(QString& text, int value)
{
    text += QChar(u'0' + value / 10 % 10);
    text += QChar(u'0' + value % 10);
}

bool ToLocal(int64_t seconds, std::tm& parts)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    return localtime_r(&time, &parts) != nullptr;
}

} // namespace

void CLineTimes::MakeLocal()
{
    if (m_bLocal)
        return;
    m_bLocal = true;
    std::tm parts{};
    if (!ToLocal(m_time, parts))
        return;
    m_day = parts.tm_mday;
    m_month = parts.tm_mon + 1;
    m_year = parts.tm_year + 1900;
    m_timeText.reserve(8);
    AppendTwoDigits(m_timeText, parts.tm_hour);
    m_timeText += u':';
    AppendTwoDigits(m_timeText, parts.tm_min);
    m_timeText += u':';
    AppendTwoDigits(m_timeText, parts.tm_sec);
}

const QString& CLineTimes::Time()
{
    MakeLocal();
    return m_timeText;
}

const QString& CLineTimes::Date()
{
    MakeLocal();
    if (m_dateText.isEmpty() && m_year != 0) {
        m_dateText.reserve(10);
        AppendTwoDigits(m_dateText, m_day);
        m_dateText += u'/';
        AppendTwoDigits(m_dateText, m_month);
        m_dateText += u'/';
        m_dateText += QString::number(m_year);
    }
    return m_dateText;
}

const QString& CLineTimes::DateTime()
{
    if (!m_dateTimeText.isEmpty())
        return m_dateTimeText;
    MakeLocal();
    std::tm today{};
    const bool sameDay = ToLocal(m_now, today) && today.tm_mday == m_day && today.tm_mon + 1 == m_month &&
                         today.tm_year + 1900 == m_year;
    m_dateTimeText = sameDay ? m_timeText : Date() + u' ' + m_timeText;
    return m_dateTimeText;
}
