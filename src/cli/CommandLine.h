#pragma once

// The command line `tavlo`: its options and subcommands (CLI11), the run of the command chosen and
// its exit code: 0 done, 1 refused or failed, 2 a usage error, 130 stopped by Ctrl+C or SIGTERM.
namespace CommandLine
{
int run (int argc, const char* const* argv);
}
