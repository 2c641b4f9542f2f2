/*
 * Writes a date pattern out in one left-to-right pass. FormatLocalTime deals with quotes, escapes
 * and '%' itself; otherwise it measures the run of equal letters with RunLength and gives letter
 * and length to AppendField, which appends the field or returns false so that the character is
 * copied as it stands. The tm must be filled in full, weekday and UTC offset included, because
 * fields are read from it and nothing is recomputed.
 */
#include "src/utils/UtilsExtendTimeFormat.h"

#include <cstdlib>
#include <stdexcept>

namespace zorvan::UtilsExtend {

namespace {

constexpr const char* MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
constexpr const char* DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// width counts digits without the sign: -5 at width 2 becomes "-05".
void AppendPadded(std::string& out, long value, size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

size_t RunLength(const std::string& pattern, size_t pos) {
    size_t n = 1;
    while (pos + n < pattern.size() && pattern[pos + n] == pattern[pos]) ++n;
    return n;
}

void AppendOffset(std::string& out, long offsetSec, size_t count) {
    out += offsetSec < 0 ? '-' : '+';
    // The sign is written once, so the parts come from the absolute value: 19800 with count 3
    // gives "+05:30", with count 1 "+5".
    const long abs = std::labs(offsetSec);
    const long hours = abs / 3600;
    const long minutes = (abs % 3600) / 60;
    AppendPadded(out, hours, count == 1 ? 1 : 2);
    if (count >= 3) {
        out += ':';
        AppendPadded(out, minutes, 2);
    }
}

// Appends the field that a run of `count` letters `c` names; false when `c` is no field letter.
bool AppendField(std::string& out, const std::tm& t, char c, size_t count) {
    // Hours 0 and 12 both read 12, and 13 reads 1.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    const long year = static_cast<long>(t.tm_year) + 1900;
    switch (c) {
    case 'd':
        if (count <= 2) AppendPadded(out, t.tm_mday, count);
        else if (count == 3) out.append(DayNames[t.tm_wday], 3);
        else out += DayNames[t.tm_wday];
        return true;
    case 'M':
        if (count <= 2) AppendPadded(out, t.tm_mon + 1, count);
        else if (count == 3) out.append(MonthNames[t.tm_mon], 3);
        else out += MonthNames[t.tm_mon];
        return true;
    case 'y':
        // 2005 gives "5" for y, "05" for yy, "2005" for yyyy and "02005" for yyyyy.
        if (count <= 2) AppendPadded(out, year % 100, count);
        else AppendPadded(out, year, count);
        return true;
    case 'h': AppendPadded(out, hour12, count >= 2 ? 2 : 1); return true;
    case 'H': AppendPadded(out, t.tm_hour, count >= 2 ? 2 : 1); return true;
    case 'm': AppendPadded(out, t.tm_min, count >= 2 ? 2 : 1); return true;
    case 's': AppendPadded(out, t.tm_sec, count >= 2 ? 2 : 1); return true;
    case 'f':
    case 'F':
        // Whole-second stamps: the fraction is zero, which 'F' suppresses.
        if (count > 7) throw std::invalid_argument("date pattern has more than 7 fraction digits");
        if (c == 'f') out.append(count, '0');
        return true;
    case 't':
        if (count == 1) out += t.tm_hour < 12 ? 'A' : 'P';
        else out += t.tm_hour < 12 ? "AM" : "PM";
        return true;
    case 'z': AppendOffset(out, t.tm_gmtoff, count); return true;
    // K has no length of its own and is written like zzz.
    case 'K': AppendOffset(out, t.tm_gmtoff, 3); return true;
    case 'g': out += "A.D."; return true;
    default: return false;
    }
}

}  // namespace

std::string FormatLocalTime(const std::tm& local, const std::string& pattern) {
    std::string out;
    out.reserve(pattern.size() + 8);
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            // The closing quote must be the same character as the opening one, so an apostrophe
            // inside double quotes is kept. Field letters in between are copied untouched.
            const size_t end = pattern.find(c, i + 1);
            if (end == std::string::npos) throw std::invalid_argument("date pattern has an unterminated quote");
            out.append(pattern, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= pattern.size()) throw std::invalid_argument("date pattern ends with an escape");
            out += pattern[i + 1];
            i += 2;
            continue;
        }
        if (c == '%') {
            // "%d" asks for one field letter on its own.
            if (i + 1 >= pattern.size() || pattern[i + 1] == '%')
                throw std::invalid_argument("date pattern has a dangling '%'");
            ++i;
            continue;
        }
        // Each K is taken alone, so KK writes the offset twice, while a run such as MM is one
        // field.
        const size_t count = c == 'K' ? 1 : RunLength(pattern, i);
        if (AppendField(out, local, c, count)) {
            i += count;
            continue;
        }
        // Copied byte by byte; the bytes of a multi-byte UTF-8 character match no field letter, so
        // such text passes through whole.
        out += c;
        ++i;
    }
    return out;
}

}  // namespace zorvan::UtilsExtend
