#pragma once
// Starting and stopping the programs a benchmark measures, and reading their logs.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchproc {

// Runs argv with env added, its output (both streams) into outFile, its input from stdinFd or
// /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& outFile, int stdinFd = -1);

// SIGTERM, five seconds to end, then SIGKILL; always reaped.
void Stop(pid_t pid);

std::string ReadFile(const std::string& path);

// Sleeps until a CLOCK_MONOTONIC time in nanoseconds.
void SleepUntil(int64_t ns);

}  // namespace benchproc
