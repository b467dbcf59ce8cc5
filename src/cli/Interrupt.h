#pragma once

// Ctrl+C and SIGTERM stop the running job as its window's Exit does: the signal only sets a flag,
// which the job's driver sees and answers by asking the job to stop.
namespace Interrupt
{
void install();
bool wasRequested();
} // namespace Interrupt
