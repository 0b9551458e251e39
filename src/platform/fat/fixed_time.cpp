// The run's clock pinned at one moment, and the calendar that gives the
// moment's date without the C library's time zone.
#include "platform/dos_types.h"

namespace dosfs {
namespace {

LocalTime fixed;
LocalTime fixed_clock() { return fixed; }

}  // namespace

LocalTime utc_time(long long seconds) {
    constexpr long long first = 315532800;  // 1980-01-01 00:00:00
    constexpr long long last = 4354819199;  // 2107-12-31 23:59:59
    if (seconds < first) seconds = first;
    if (seconds > last) seconds = last;
    long long days = seconds / 86400, rest = seconds % 86400;
    // Days since 1970 to a civil date, by 400-year eras from 0000-03-01.
    long long z = days + 719468;
    long long era = z / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    t.hundredths = 0;
    return t;
}

void set_fixed_time(const LocalTime& moment) {
    fixed = moment;
    set_clock(fixed_clock);
}

}  // namespace dosfs
