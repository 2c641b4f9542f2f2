#pragma once
// Clock and date helpers of UtilsExtend: Unix time, local date texts, day tests, spoken durations.
// Unix time comes from the UTC system clock (never from local time minus a fixed epoch), so a
// daylight-saving change cannot shift it; intervals belong to a monotonic clock, not to these.
// Every function here may be called from any thread.
#include <cstdint>
#include <memory>
#include <string>

namespace zorvan::UtilsExtend {

inline constexpr int64_t OneMinSec = 60;
inline constexpr int64_t OneHourSec = 3600;
inline constexpr int64_t OneDaySec = 86400;
inline constexpr int64_t OneMinMills = 60000;
inline constexpr int64_t OneHourMills = 3600000;
inline constexpr int64_t OneDayMills = 86400000;

// Source of "now" for the wall clock; the default reads the system clock. Tests pin it.
class WallClock {
public:
    virtual ~WallClock() = default;
    // Nanoseconds since 1970-01-01 00:00 UTC.
    virtual int64_t UnixNanos() const = 0;
};

// Empty restores the system clock.
void SetWallClock(std::shared_ptr<const WallClock> clock);
std::shared_ptr<const WallClock> CurrentWallClock();

// Unix seconds and milliseconds, rounded to the nearest unit, halves to even.
int64_t CurTimeOfSeconds();
int64_t CurTimeOfMills();
// Real seconds since the application started.
float AppRunTimeSec();
// Last three digits of the Unix second count followed by a random 0..9998, read as one number.
int GetTimestamp();

// Local date and time of a Unix second count in a custom pattern (yyyy, MM, dd, HH, hh, mm, ss,
// tt, ...; quoted text and backslash escapes are literal). A malformed pattern throws
// std::invalid_argument.
std::string ConvertStringToDateTime(int64_t timeStampSec, const std::string& formatString);
// "yyyy-MM-dd hh:mm:ss": a 12-hour clock without AM/PM marker, kept for the texts callers show.
std::string TimeStampeToDateTimeString(int64_t timeStampSec);

// Day start S: local midnight of the local date of nowSec (of now when nowSec is 0).
// True when 0 < sec - S < 86400.
bool checkIsToday(int64_t sec, int64_t nowSec);
// ceil((sec - S) / 86400): 0 at S, 1 later that day, 2 the next day, <= 0 for earlier days.
int TimeGapDay(int64_t sec, int64_t nowSec);

// Duration of gap seconds in at most two units ("1分钟30秒", "1年1个月").
std::string GetDay(int gap);
std::string GetDay(int64_t gap);
// Text of the largest unit of gap; gap keeps the remainder.
std::string dayStr(int64_t& gap);

}  // namespace zorvan::UtilsExtend
