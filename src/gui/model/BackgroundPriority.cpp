#include "gui/model/BackgroundPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Vesk
{

void giveWayToTheWindow()
{
    // On Linux each thread has a nice value of its own: PRIO_PROCESS with a
    // thread's id sets that thread's alone.
    constexpr int backgroundNice = 10;
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), backgroundNice);
}

} // namespace Vesk
