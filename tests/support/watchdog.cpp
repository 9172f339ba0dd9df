/*
 * Runs a call in a forked child that an alarm ends, and passes its 32-bit result back through a
 * pipe.
 */
#include "support/watchdog.h"

#include <sys/wait.h>
#include <unistd.h>

namespace quilset::test {

std::optional<int32_t> WithinSeconds(unsigned seconds, const std::function<int32_t()>& call) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(channel[0]);
        alarm(seconds);  // its default action ends the child
        const int32_t result = call();
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(write(channel[1], &result, sizeof result) == sizeof result ? 0 : 1);
    }
    // While the parent held this end open, read would never see the end of the pipe.
    close(channel[1]);
    int32_t result = 0;
    const bool answered = read(channel[0], &result, sizeof result) == sizeof result;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

}  // namespace quilset::test
