// A library preloaded into the program, as a profiler or a test harness may
// be, which runs code of its own there from before main: as
// PREPROCESSORE_TEST_GUEST says, a thread that keeps making directories in
// PREPROCESSORE_TEST_DIR ("thread"), or a profiling timer whose handler
// interrupts the copy ("timer").

#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void* make_directories(void* dir) {
    for (unsigned n = 0;; ++n) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/made-%u", static_cast<const char*>(dir), n);
        (void)mkdir(path, 0700);
        const timespec moment{0, 1'000'000};
        nanosleep(&moment, nullptr);
    }
}

volatile std::sig_atomic_t ticks = 0;
void count_tick(int) { ticks = ticks + 1; }

__attribute__((constructor)) void start_guest() {
    const char* guest = std::getenv("PREPROCESSORE_TEST_GUEST");
    if (guest == nullptr) return;
    if (std::strcmp(guest, "thread") == 0) {
        pthread_t thread;
        pthread_create(&thread, nullptr, make_directories, std::getenv("PREPROCESSORE_TEST_DIR"));
    } else if (std::strcmp(guest, "timer") == 0) {
        // Without SA_RESTART: the copy's reads and writes are interrupted.
        struct sigaction action {};
        action.sa_handler = count_tick;
        sigaction(SIGPROF, &action, nullptr);
        const itimerval every_tenth_millisecond{{0, 100}, {0, 100}};
        setitimer(ITIMER_PROF, &every_tenth_millisecond, nullptr);
    }
}

}  // namespace
