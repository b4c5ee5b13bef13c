#pragma once

#include <QString>

#include <cstdint>

// The time stamps of one line, each made once when first asked for: the time "HH:MM:SS" (mode 2), the date
// "dd/mm/YYYY" (mode 1), and the time alone on the day of `now`, else date and time (mode 0). Times are seconds since
// 1970 shown in local time.
class CLineTimes
{
public:
    CLineTimes(int64_t time, int64_t now) : m_time(time), m_now(now) {}

    const QString& Time();
    const QString& Date();
    const QString& DateTime();

private:
    void MakeLocal();

    int64_t m_time;
    int64_t m_now;
    bool m_bLocal = false;
    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    QString m_timeText;
    QString m_dateText;
    QString m_dateTimeText;
};
