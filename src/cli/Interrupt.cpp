/*
 * Records SIGINT and SIGTERM in a sig_atomic_t flag, the only thing the handler touches;
 * wasRequested reads that flag.
 */
#include "cli/Interrupt.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t requested = 0;

extern "C" void noteInterrupt (int) { requested = 1; }
} // namespace

void Interrupt::install()
{
    std::signal (SIGINT, noteInterrupt);
    std::signal (SIGTERM, noteInterrupt);
}

bool Interrupt::wasRequested() { return requested != 0; }
