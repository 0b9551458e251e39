#include <sys/time.h>

#include <ctime>

#include "platform/dos_types.h"

namespace dosfs {
namespace {

LocalTime system_clock() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm t{};
    localtime_r(&tv.tv_sec, &t);
    LocalTime l;
    l.year = t.tm_year + 1900;
    l.month = t.tm_mon + 1;
    l.day = t.tm_mday;
    l.hour = t.tm_hour;
    l.minute = t.tm_min;
    l.second = t.tm_sec > 59 ? 59 : t.tm_sec;
    l.hundredths = int(tv.tv_usec / 10000);
    return l;
}

ClockFn clock_fn = system_clock;

}  // namespace

void set_clock(ClockFn clock) { clock_fn = clock ? clock : system_clock; }
LocalTime now() { return clock_fn(); }

}  // namespace dosfs
