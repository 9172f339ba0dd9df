// A screen of its own for a test: an X server without a window manager, and a user at it who
// moves the mouse and types through xdotool.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quilset::test {

// The output of a program, or nothing when it cannot be run or does not succeed.
std::optional<std::string> RunProgram(const std::vector<std::string>& arguments);

class VirtualScreen {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // Starts the server; Display() is empty when that fails.
    VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;
    ~VirtualScreen();

    // Such as ":3".
    const std::string& Display() const { return display_; }
    // Ends the server, as a lost connection would.
    void Stop();

    // The window with this title once it shows, or nothing after the timeout.
    // One that is not `other` when a window of that title is shown already.
    std::optional<std::string> AwaitWindow(const std::string& title, const std::string& other = {},
                                           std::chrono::seconds timeout = std::chrono::seconds(20));
    // The window's width and height in pixels.
    std::optional<std::pair<int, int>> Size(const std::string& window);
    // xdotool's command, on this screen.
    bool Do(std::vector<std::string> arguments);
    bool Click(const std::string& window, int x, int y);
    bool Keys(const std::vector<std::string>& keys);
    bool Type(const std::string& text);
    // Writes what the window shows as a PNG file.
    bool Capture(const std::string& window, const std::filesystem::path& file);

private:
    bool Start(const std::string& display);
    static bool CanConnect(const std::string& display);

    pid_t server_ = -1;
    std::string display_;
};

}  // namespace quilset::test
