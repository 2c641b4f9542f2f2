/*
 * Tests the clock, date and duration helpers against a pinned "now" and a fixed local zone, so
 * results don't depend on the machine. A fake wall clock feeds the functions that read the current
 * time, and the fixture restores both clock and zone after each test. The cases concentrate on
 * boundaries: rounding ties, local midnight, zero and negative gaps, and malformed patterns.
 */
#include "src/utils/UtilsExtendTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

namespace zorvan {
namespace {

// Returns the same instant on every read; a test moves time by installing another clock.
class FixedWallClock final : public UtilsExtend::WallClock {
public:
    explicit FixedWallClock(int64_t nanos) : nanos(nanos) {}
    int64_t UnixNanos() const override { return nanos; }

private:
    int64_t nanos;
};

// Pins "now" and the local zone (POSIX rule text, so no zone database is needed).
class TimeHelpers : public ::testing::Test {
protected:
    // The old value must be read before SetZone overwrites it, and is copied because setenv may
    // invalidate the pointer from getenv. hadTz keeps an unset variable apart from one set to an
    // empty string.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz = tz ? std::string(tz) : std::string();
        hadTz = tz != nullptr;
        // POSIX counts offsets westward, so CST-8 means eight hours ahead of UTC, with no daylight
        // saving.
        SetZone("CST-8");
    }
    void TearDown() override {
        // Drops the pinned clock, so later tests don't inherit this instant.
        UtilsExtend::SetWallClock(nullptr);
        if (hadTz) setenv("TZ", savedTz.c_str(), 1);
        else unsetenv("TZ");
        // The C library keeps the zone it parsed earlier until tzset reads the variable again.
        tzset();
    }
    static void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    static void PinNow(int64_t nanos) { UtilsExtend::SetWallClock(std::make_shared<FixedWallClock>(nanos)); }

private:
    std::string savedTz;
    bool hadTz = false;
};

constexpr int64_t Sec = 1000000000;
// 2023-11-14 22:13:20 UTC, which is 2023-11-15 06:13:20 in UTC+8.
constexpr int64_t Stamp = 1700000000;

// Seconds and milliseconds are each rounded from the nanoseconds, not one from the other:
// 0.499999999 s is 0 in seconds but 500 in milliseconds.
TEST_F(TimeHelpers, UnixTimeRoundsToNearestWithTiesToEven) {
    struct Case {
        int64_t nanos;
        int64_t seconds;
        int64_t millis;
    } cases[] = {
        {Stamp * Sec, Stamp, Stamp * 1000},
        {Stamp * Sec + 499999999, Stamp, Stamp * 1000 + 500},
        {Stamp * Sec + 500000000, Stamp, Stamp * 1000 + 500},          // tie, even stays
        {(Stamp + 1) * Sec + 500000000, Stamp + 2, (Stamp + 1) * 1000 + 500},  // tie, odd goes up
        {Stamp * Sec + 1500000, Stamp, Stamp * 1000 + 2},               // 1.5 ms tie -> 2
        {Stamp * Sec + 2500000, Stamp, Stamp * 1000 + 2},               // 2.5 ms tie -> 2
        {-Sec / 2, 0, -500},                                            // -0.5 s tie -> 0
        {-Sec - Sec / 2, -2, -1500},                                    // -1.5 s tie -> -2
    };
    for (const Case& c : cases) {
        PinNow(c.nanos);
        EXPECT_EQ(UtilsExtend::CurTimeOfSeconds(), c.seconds) << c.nanos;
        EXPECT_EQ(UtilsExtend::CurTimeOfMills(), c.millis) << c.nanos;
    }
}

// Adding 8 hours to Stamp gives 14:13:20 local time, which shows lower-case h on the 12-hour clock
// as 2. FFF drops trailing zeros, so a zero fraction leaves nothing where fff writes 000. Quoted
// or backslashed letters are copied as text, and %d makes a lone d the day of the month.
TEST_F(TimeHelpers, FormatsLocalDateWithCustomPatterns) {
    struct Case {
        int64_t stamp;
        const char* pattern;
        const char* text;
    } cases[] = {
        {Stamp, "yyyy-MM-dd HH:mm:ss", "2023-11-15 06:13:20"},
        {Stamp + 8 * 3600, "yyyy-MM-dd hh:mm:ss", "2023-11-15 02:13:20"},
        {Stamp + 8 * 3600, "h:m:s tt t", "2:13:20 PM P"},
        {Stamp, "yy/M/d", "23/11/15"},
        {Stamp, "ddd dddd MMM MMMM", "Wed Wednesday Nov November"},
        {Stamp, "zzz z zz K", "+08:00 +8 +08 +08:00"},
        {Stamp, "ss.fff FFF", "20.000 "},
        {Stamp, "'yyyy' \"MM\" \\d %d", "yyyy MM d 15"},
        {Stamp, "HH时mm分", "06时13分"},
        {Stamp, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtilsExtend::ConvertStringToDateTime(c.stamp, c.pattern), c.text) << c.pattern;
    // The default form uses the 12-hour clock without a marker, so 14:13:20 reads 02:13:20.
    EXPECT_EQ(UtilsExtend::TimeStampeToDateTimeString(Stamp + 8 * 3600), "2023-11-15 02:13:20");
}

TEST_F(TimeHelpers, MalformedPatternsFailClearly) {
    // An unclosed quote, an escape or percent sign with nothing after it, and a run of eight f's
    // must throw rather than give partial text.
    for (const char* pattern : {"'open", "yyyy\"", "HH\\", "ss%", "ffffffff"})
        EXPECT_THROW(UtilsExtend::ConvertStringToDateTime(Stamp, pattern), std::invalid_argument) << pattern;
}

// In UTC+8 between local midnight and 08:00 the UTC date is still the previous day; the day
// start must follow the local date, and agree with the nowSec = 0 form.
TEST_F(TimeHelpers, DayStartFollowsTheLocalDateOfNow) {
    const int64_t dayStart = 1699977600;  // 2023-11-15 00:00 local = 2023-11-14 16:00 UTC
    // Three in the morning local time, while the UTC date is still the 14th.
    const int64_t now = dayStart + 3 * 3600;
    PinNow(now * Sec);
    struct Case {
        int64_t sec;
        bool today;
        int gap;
    } cases[] = {
        {dayStart, false, 0},
        {dayStart + 1, true, 1},
        {now, true, 1},
        {dayStart + 86399, true, 1},
        {dayStart + 86400, false, 1},
        {dayStart + 86401, false, 2},
        {dayStart - 1, false, 0},
        {dayStart - 86400, false, -1},
        {dayStart - 86401, false, -1},
    };
    // Today excludes both midnights: dayStart and dayStart + 86400 are false. The day gap equals
    // the distance from dayStart in days, rounded up, so + 1 s gives 1, + 86400 still 1, + 86401
    // gives 2, and - 1 s gives 0.
    for (const Case& c : cases) {
        // Passing 0 makes the helper read the pinned clock, so both forms must give the same
        // answer.
        for (int64_t nowSec : {now, int64_t{0}}) {
            EXPECT_EQ(UtilsExtend::checkIsToday(c.sec, nowSec), c.today) << c.sec << " now " << nowSec;
            EXPECT_EQ(UtilsExtend::TimeGapDay(c.sec, nowSec), c.gap) << c.sec << " now " << nowSec;
        }
    }
}

// A month counts as 30 days and a year as 360. Zero units are skipped and the two largest that
// remain are kept: 3725 s is 1 hour, 2 minutes and 5 seconds, and the seconds are dropped.
// Negative gaps divide toward zero, so each unit carries its own sign, as in -90.
TEST_F(TimeHelpers, SpokenDurationsKeepTwoUnits) {
    struct Case {
        int64_t gap;
        const char* text;
    } cases[] = {
        {0, "0秒"},
        {45, "45秒"},
        {-59, "-59秒"},
        {60, "1分钟"},
        {90, "1分钟30秒"},
        {-90, "-1分钟-30秒"},
        {3725, "1小时2分钟"},
        {86399, "23小时59分钟"},
        {86400, "1天"},
        {40 * 86400, "1个月10天"},
        {400 * 86400, "1年1个月"},
        {720 * 86400 + 5, "2年5秒"},
    };
    for (const Case& c : cases) EXPECT_EQ(UtilsExtend::GetDay(c.gap), c.text) << c.gap;
    EXPECT_EQ(UtilsExtend::GetDay(90), "1分钟30秒");

    // dayStr takes the gap by reference, writes its largest unit and leaves the rest: 3725 - 3600
    // = 125.
    int64_t gap = 3725;
    EXPECT_EQ(UtilsExtend::dayStr(gap), "1小时");
    EXPECT_EQ(gap, 125);
}

// The prefix is the second count modulo 1000 without leading zeros, so Stamp + 7 starts with just
// 7. The random part is tried 200 times for each stamp to check that the whole stays within seven
// digits.
TEST_F(TimeHelpers, TimestampJoinsLastSecondDigitsAndARandomPart) {
    for (int64_t stamp : {Stamp + 123, Stamp + 7, Stamp + 999}) {
        PinNow(stamp * Sec);
        const std::string prefix = std::to_string(stamp % 1000);
        for (int i = 0; i < 200; ++i) {
            const std::string text = std::to_string(UtilsExtend::GetTimestamp());
            EXPECT_LE(text.size(), 7u);
            EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        }
    }
}

}  // namespace
}  // namespace zorvan
