/*
 * Reads Unix time from an exchangeable clock and turns second counts into date texts, day tests
 * and duration texts. CurTimeOfSeconds and CurTimeOfMills go through CurrentWallClock, so a clock
 * set with SetWallClock also moves GetTimestamp and the day tests that take 0 as now;
 * AppRunTimeSec does not follow it. The day tests share DayStart, and GetDay calls dayStr up to
 * twice.
 */
#include "src/utils/UtilsExtendTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <random>

#include "engine/core/Time.h"
#include "src/utils/UtilsExtendTimeFormat.h"

namespace zorvan::UtilsExtend {

namespace {

class SystemWallClock final : public WallClock {
public:
    int64_t UnixNanos() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

std::mutex clockMutex;
std::shared_ptr<const WallClock> installed;

const std::shared_ptr<const WallClock>& SystemClockInstance() {
    static const std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
    return clock;
}

// value / unit rounded to nearest, ties to even; floor-based so times before 1970 round alike.
int64_t RoundDiv(int64_t value, int64_t unit) {
    int64_t q = value / unit;
    int64_t r = value % unit;
    // -1500 / 1000 truncates to q = -1, r = -500; the correction makes that q = -2, r = 500, an
    // exact tie, and the even -2 stays.
    if (r < 0) {
        r += unit;
        --q;
    }
    const int64_t twice = 2 * r;
    if (twice > unit || (twice == unit && (q & 1) != 0)) ++q;
    return q;
}

int64_t NowUnixNanos() { return CurrentWallClock()->UnixNanos(); }

// Local midnight of the local date of nowSec (of now when nowSec is 0), as Unix seconds.
int64_t DayStart(int64_t nowSec) {
    const time_t ref = nowSec == 0 ? static_cast<time_t>(CurTimeOfSeconds()) : static_cast<time_t>(nowSec);
    std::tm local{};
    localtime_r(&ref, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // The flag copied from ref may be wrong for midnight on a day when the clocks change; -1 lets
    // mktime work it out.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

}  // namespace

void SetWallClock(std::shared_ptr<const WallClock> clock) {
    std::lock_guard lock(clockMutex);
    installed = std::move(clock);
}

std::shared_ptr<const WallClock> CurrentWallClock() {
    std::lock_guard lock(clockMutex);
    // Returned by value, so a caller's clock stays alive if another thread installs a new one
    // meanwhile.
    return installed ? installed : SystemClockInstance();
}

int64_t CurTimeOfSeconds() { return RoundDiv(NowUnixNanos(), 1000000000); }

int64_t CurTimeOfMills() { return RoundDiv(NowUnixNanos(), 1000000); }

float AppRunTimeSec() { return static_cast<float>(engine::Time::RealtimeSinceStartup()); }

int GetTimestamp() {
    thread_local std::mt19937 random{std::random_device{}()};
    int64_t sec = CurTimeOfSeconds() % 1000;
    if (sec < 0) sec += 1000;
    const int suffix = std::uniform_int_distribution<int>(0, 9998)(random);
    // Digits are joined as text, so "007" + "42" reads as 742.
    int digits = 1;
    // digits is the power of ten of the suffix's leading digit: 10 for 42, so 7 * 10 * 10 + 42 =
    // 742. The largest result, 9999998, fits an int.
    for (int v = suffix; v >= 10; v /= 10) digits *= 10;
    return static_cast<int>(sec) * digits * 10 + suffix;
}

std::string ConvertStringToDateTime(int64_t timeStampSec, const std::string& formatString) {
    const time_t t = static_cast<time_t>(timeStampSec);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) throw std::invalid_argument("time stamp out of range");
    return FormatLocalTime(local, formatString);
}

std::string TimeStampeToDateTimeString(int64_t timeStampSec) {
    return ConvertStringToDateTime(timeStampSec, "yyyy-MM-dd hh:mm:ss");
}

bool checkIsToday(int64_t sec, int64_t nowSec) {
    const int64_t offset = sec - DayStart(nowSec);
    return offset > 0 && offset < OneDaySec;
}

int TimeGapDay(int64_t sec, int64_t nowSec) {
    // An hour after S gives ceil(0.04) = 1; an hour before it gives ceil(-0.04) = 0, the same as S
    // itself.
    const double days = static_cast<double>(sec - DayStart(nowSec)) / static_cast<double>(OneDaySec);
    return static_cast<int>(std::ceil(days));
}

std::string dayStr(int64_t& gap) {
    const int64_t a = gap;
    if (a >= -59 && a <= 59) {
        gap = 0;
        return std::to_string(a) + "秒";
    }
    // Integer division truncates toward zero, so quotient and remainder keep the sign of gap: -90
    // gives -1 minute and leaves -30.
    const int64_t m = a / OneMinSec;
    if (m >= -59 && m <= 59) {
        gap = a - OneMinSec * m;
        return std::to_string(m) + "分钟";
    }
    const int64_t h = a / OneHourSec;
    if (h >= -23 && h <= 23) {
        gap = a - OneHourSec * h;
        return std::to_string(h) + "小时";
    }
    const int64_t d = a / OneDaySec;
    if (d >= -29 && d <= 29) {
        gap = a - OneDaySec * d;
        return std::to_string(d) + "天";
    }
    // Months count 30 days and years 360, so twelve months pass into one year with no gap: 359
    // days give 11 months, 360 give 1 year.
    const int64_t n = d / 30;
    if (n >= -11 && n <= 11) {
        gap = a - 30 * OneDaySec * n;
        return std::to_string(n) + "个月";
    }
    const int64_t y = d / 360;
    gap = a - 360 * OneDaySec * y;
    return std::to_string(y) + "年";
}

std::string GetDay(int gap) { return GetDay(static_cast<int64_t>(gap)); }

std::string GetDay(int64_t gap) {
    std::string text = dayStr(gap);
    // 3725 gives one hour and leaves 125, which gives two minutes; the last 5 seconds are dropped.
    if (gap != 0) text += dayStr(gap);
    return text;
}

}  // namespace zorvan::UtilsExtend
