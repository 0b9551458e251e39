#include "platform/dos_types.h"
#include "platform/os/os.h"

namespace dosfs {
namespace {

LocalTime system_clock() {
    os::Time t = os::local_time();
    LocalTime l;
    l.year = t.year;
    l.month = t.month;
    l.day = t.day;
    l.hour = t.hour;
    l.minute = t.minute;
    l.second = t.second;
    l.hundredths = t.hundredths;
    return l;
}

ClockFn clock_fn = system_clock;

}  // namespace

void set_clock(ClockFn clock) { clock_fn = clock ? clock : system_clock; }
LocalTime now() { return clock_fn(); }

}  // namespace dosfs
