// A program run beside the test, as a process of its own, with a limit on how long it may take.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quilset::test {

class ChildProcess {
public:
    // Starts the program with these arguments (the first is its path) in the test's environment.
    // What it writes to its standard output and error is kept in two files in `folder`.
    ChildProcess(const std::vector<std::string>& arguments, const std::filesystem::path& folder);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the program when it still runs.
    ~ChildProcess();

    // The exit status once the program has ended; nothing when it was killed by a signal, or
    // when it did not end in time (it is then killed).
    std::optional<int> Wait(std::chrono::seconds limit = std::chrono::seconds(60));

    std::string Output() const;
    std::string Errors() const;
    // How the program ended when Wait() gave no status: the signal, or the time it ran out of.
    const std::string& Ending() const { return ending_; }

private:
    pid_t pid_ = -1;
    std::filesystem::path output_;
    std::filesystem::path errors_;
    std::string ending_;
};

}  // namespace quilset::test
