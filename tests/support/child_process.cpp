/*
 * Starts a program with fork and exec, sends its two output streams to files and collects its exit
 * status. The member pid_ ties the methods together: it is positive while the child has yet to be
 * collected and -1 afterwards, and the destructor kills only in the first case. The output files
 * are read anew at each call, so they are sure to be complete only after Wait().
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quilset::test {
namespace {

std::string TextOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder) {
    // Counted across all objects, so that children sharing a folder write to different files, such
    // as child1.out and child2.out.
    static int started = 0;
    const std::string name = "child" + std::to_string(++started);
    output_ = folder / (name + ".out");
    errors_ = folder / (name + ".err");

    // Built before the fork, so that the child need not allocate memory. The pointers lead into
    // the caller's strings.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("no process can be started");
    if (pid_ == 0) {
        const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. Unlike exit(), _exit() runs none of the test's exit
        // handlers and flushes none of its copied buffers.
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::optional<int> ChildProcess::Wait(std::chrono::seconds limit) {
    if (pid_ <= 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            ending_ = "did not end within " + std::to_string(limit.count()) + " s";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child has been collected and its number may be reused, so the destructor must not signal
    // it.
    pid_ = -1;
    if (!WIFEXITED(status)) {
        ending_ = "ended by signal " + std::to_string(WTERMSIG(status));
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

std::string ChildProcess::Output() const { return TextOf(output_); }

std::string ChildProcess::Errors() const { return TextOf(errors_); }

}  // namespace quilset::test
