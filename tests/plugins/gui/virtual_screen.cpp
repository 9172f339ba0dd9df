/*
 * Runs a private Xvfb server for a test and plays its user by starting xdotool for the input,
 * while the connection check and the screenshots go through Xlib. The constructor sets display_
 * once a server has both started and answered; the destructor ends it. xdotool learns its screen
 * from DISPLAY in this process's environment, which Spawn passes on, so a caller sets that
 * variable to Display() before looking for windows or sending input. Capture connects by display_
 * itself.
 */
#include "plugins/gui/virtual_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace quilset::test {
namespace {

using namespace std::chrono_literals;

// The pointers borrow the strings' own storage, so the arguments must stay alive and unchanged
// while the result is used. The null at the end marks the end of argv for the new program.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program whose standard output goes to `output`, or -1.
pid_t Spawn(const std::vector<std::string>& arguments, int output, int keepOpen = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
    // Given the same number twice, posix_spawn clears the descriptor's close-on-exec flag, so the
    // program inherits it under the number its arguments name.
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, keepOpen);
    pid_t child = -1;
    const std::vector<char*> argv = ArgumentPointers(arguments);
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(quiet);
    return child;
}

std::string ReadAll(int input) {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(input, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
}

// Three bytes a pixel, rows from the top.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgb) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool written = false;
    // libpng reports an error by jumping back here with a nonzero value. The flag is set after the
    // last call that can jump, so it is still false then, and the cleanup below serves both paths.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the condition so that the file is closed even after a failed write,
    // and a failure in its last flush counts too.
    return std::fclose(out) == 0 && written;
}

}  // namespace

std::optional<std::string> RunProgram(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = Spawn(arguments, pipeEnds[1]);
    // Our copy of the write end must go before reading: while it is open, ReadAll would wait for
    // an end of file that cannot come.
    close(pipeEnds[1]);
    // Reading comes before waiting, since a program that fills the pipe blocks until someone
    // empties it and would not exit.
    const std::string output = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    if (child < 0) return std::nullopt;
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

// Another server on the machine may answer for a display number whose lock file this one cannot
// see, so a number counts as ours only once a client can connect to it. Numbers are drawn at
// random from far above those that people use.
VirtualScreen::VirtualScreen() {
    std::random_device random;
    std::uniform_int_distribution<int> numbers(100, 9999);
    // A loaded machine may refuse a server for a moment: a failed attempt waits before the next.
    constexpr auto kPause = std::chrono::milliseconds(500);
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
        std::string display = ":";
        display.append(std::to_string(numbers(random)));
        if (Start(display) && CanConnect(display)) {
            display_ = display;
        } else {
            // Start can fail with the server still running, as after its timeout, so it is ended
            // here before the next attempt overwrites server_.
            Stop();
            std::this_thread::sleep_for(kPause);
        }
    }
}

bool VirtualScreen::Start(const std::string& display) {
    // The server writes its number to the descriptor that -displayfd names once it is ready.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    server_ = Spawn({"Xvfb", display, "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                     std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten",
                     "tcp", "-noreset"},
                    quiet, pipeEnds[1]);
    close(quiet);
    // With our write end closed, a server that dies early hangs up the pipe, and poll returns at
    // once instead of after 20 seconds. The read then yields 0 bytes, which counts as not started.
    close(pipeEnds[1]);
    pollfd ready{.fd = pipeEnds[0], .events = POLLIN};
    char buffer[32];
    const bool started =
        server_ > 0 && poll(&ready, 1, 20000) == 1 && read(pipeEnds[0], buffer, sizeof buffer) > 0;
    close(pipeEnds[0]);
    return started;
}

bool VirtualScreen::CanConnect(const std::string& display) {
    ::Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    const bool ours =
        DisplayWidth(connection, 0) == kWidth && DisplayHeight(connection, 0) == kHeight;
    XCloseDisplay(connection);
    return ours;
}

VirtualScreen::~VirtualScreen() { Stop(); }

void VirtualScreen::Stop() {
    // This lets the destructor follow an earlier Stop. It also keeps -1 from reaching kill, which
    // would signal every process this user may signal.
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = -1;
}

std::optional<std::string> VirtualScreen::AwaitWindow(const std::string& title,
                                                      const std::string& other,
                                                      std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // xdotool takes the name as a regular expression; the anchors keep a longer title that
        // contains this one from matching. A failed search counts as an empty list and is tried
        // again.
        const auto found =
            RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        std::istringstream windows(found.value_or(""));
        for (std::string window; std::getline(windows, window);) {
            if (window != other) return window;
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> VirtualScreen::Size(const std::string& window) {
    const auto shown = RunProgram({"xdotool", "getwindowgeometry", "--shell", window});
    if (!shown) return std::nullopt;
    std::pair<int, int> size{-1, -1};
    std::istringstream lines(*shown);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("WIDTH=")) size.first = std::stoi(line.substr(6));
        if (line.starts_with("HEIGHT=")) size.second = std::stoi(line.substr(7));
    }
    if (size.first < 0 || size.second < 0) return std::nullopt;
    return size;
}

bool VirtualScreen::Do(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    const bool done = RunProgram(arguments).has_value();
    std::this_thread::sleep_for(150ms);  // lets the dialog take the event in
    return done;
}

bool VirtualScreen::Click(const std::string& window, int x, int y) {
    // Move and click go in one xdotool run, so the press follows the move to the point, which is
    // counted from the window's top left corner.
    return Do(
        {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

bool VirtualScreen::Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"key", "--delay", "60"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Do(arguments);
}

bool VirtualScreen::Type(const std::string& text) { return Do({"type", "--delay", "60", text}); }

bool VirtualScreen::Capture(const std::string& window, const std::filesystem::path& file) {
    ::Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return false;
    const auto id = static_cast<::Window>(std::stoul(window));
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    // Zero means failure here; the image then stays null, both sizes become 0 and the result is
    // false without a file.
    if (XGetWindowAttributes(display, id, &attributes) != 0) {
        image =
            XGetImage(display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    }
    std::vector<uint8_t> rgb;
    const int width = image != nullptr ? image->width : 0;
    const int height = image != nullptr ? image->height : 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // In a 24-bit pixel red sits highest: 0x123456 becomes 0x12, 0x34, 0x56, as each cast
            // keeps the low byte.
            rgb.insert(rgb.end(), {static_cast<uint8_t>(pixel >> 16),
                                   static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
        }
    }
    if (image != nullptr) XDestroyImage(image);
    XCloseDisplay(display);
    return !rgb.empty() && WritePng(file, width, height, rgb);
}

}  // namespace quilset::test
