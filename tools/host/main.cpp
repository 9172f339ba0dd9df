// quilset-host: drives libquilset.so through its exports, as a RIP would, so that the module can
// be used without one. `quilset-host --help` lists the commands.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "host/print_job.h"
#include "host/printer_strings.h"

namespace quilset::host {
namespace {

namespace fs = std::filesystem;

// The most copies, and the most times a page is printed, that one command asks for.
constexpr int kMostRepeats = 999;

// Page sizes in points.
const std::map<std::string, std::pair<float, float>> kPaperSizes = {
    {"a4", {595, 842}},     {"a3", {842, 1191}},      {"a2", {1191, 1684}},
    {"letter", {612, 792}}, {"tabloid", {792, 1224}}, {"a0", {2384, 3370}},
};

// Starts with defaults set in Run, which the command line may overwrite before a command reads
// them.
struct Settings {
    fs::path module;
    std::string printer;
    std::string output = "page.prn";
};

// On Linux this link names the running executable, so the default module and printer are found
// relative to the program, whatever the current folder is.
fs::path ProgramFolder() { return fs::canonical("/proc/self/exe").parent_path(); }

// Where the dialogs' choices are kept between runs.
fs::path SettingsFile() {
    // XDG_CONFIG_HOME wins over HOME, and the current folder is the last resort. With only
    // HOME=/home/user set, the result is /home/user/.config/quilset/host-settings.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const fs::path folder = config != nullptr ? fs::path(config)
                            : home != nullptr ? fs::path(home) / ".config"
                                              : fs::current_path();
    return folder / "quilset" / "host-settings";
}

// The file is the raw bytes of the record. A missing file, or one shorter than the record, fails
// the read and gives nullopt, which callers take as "nothing kept".
std::optional<PrinterSettingRecord> LoadKeptSettings() {
    PrinterSettingRecord record{};
    std::ifstream file(SettingsFile(), std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(&record), sizeof record)) return std::nullopt;
    return record;
}

// Writes the same raw layout that LoadKeptSettings reads, so a change to PrinterSettingRecord
// changes the meaning of files already kept.
void KeepSettings(const PrinterSettingRecord& record) {
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream file(SettingsFile(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(&record), sizeof record);
    if (!file)
        throw std::runtime_error("the settings cannot be kept in " + SettingsFile().string());
}

// The printer's bytes go where the transport is told; a file starts empty.
void ChooseOutput(const std::string& output) {
    // Only an existing regular file is emptied; a device, or a path that does not exist yet, is
    // left alone.
    if (fs::is_regular_file(output)) fs::resize_file(output, 0);
    // Set in this process's own environment, where code loaded into it can read it. Print and
    // Calibrate both do this before they load the module.
    setenv("QUILSET_PRINTER", output.c_str(), 1);
}

// Known names are tried first and are case-sensitive, then two positive numbers in points.
// "612x792" gives {612, 792}, while "A4" matches neither form and throws.
std::pair<float, float> PaperSize(const std::string& name) {
    if (const auto known = kPaperSizes.find(name); known != kPaperSizes.end()) return known->second;
    float width = 0;
    float height = 0;
    if (std::sscanf(name.c_str(), "%fx%f", &width, &height) == 2 && width > 0 && height > 0) {
        return {width, height};
    }
    throw std::runtime_error("the paper size " + name + " is unknown: give a name such as a4, " +
                             "or width x height in points such as 612x792");
}

// Sets up the output, the module and the request, lets PrintJob do the printing, and then reports
// size, media and time on standard output. Failures leave as exceptions, so a normal return is
// always 0.
int Print(const Settings& settings, const std::string& image, int media, const std::string& paper,
          int copies, int spoolMode, int pages) {
    std::optional<Picture> picture;
    // Read before ChooseOutput, so an exception from here leaves an earlier output file as it was.
    if (!image.empty()) picture = ReadPicture(image);

    ChooseOutput(settings.output);
    const LoadedModule module(settings.module, settings.printer);
    const auto [width, height] = PaperSize(paper);
    PrintRequest request;
    // The page is gray only for a gray picture; without a picture the test page counts as colour.
    request.page = {.widthPoints = width,
                    .heightPoints = height,
                    .color = !picture || picture->samples != Samples::kGray,
                    .mediaIndex = media};
    request.pages = pages;
    request.copies = copies;
    request.spoolMode = spoolMode;
    // Stays empty when no settings were kept by an earlier `settings` command.
    request.settings = LoadKeptSettings();
    request.source = [&picture](int pixelWidth, int pixelHeight) {
        return picture ? FitPicture(std::move(*picture), pixelWidth, pixelHeight)
                       : DrawTestPage(pixelWidth, pixelHeight);
    };
    // The progress line rewrites itself with a carriage return, which suits a terminal but would
    // clutter a redirected log. A fraction of 0.5 shows as 50%.
    if (isatty(STDERR_FILENO) != 0) {
        request.progress = [](int page, double done) {
            std::fprintf(stderr, "\rpage %d: %3.0f%%", page, done * 100);
            std::fflush(stderr);
        };
    }

    const auto start = std::chrono::steady_clock::now();
    const PrintSummary summary = PrintJob(module, request);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // The progress text ends without a newline, so the summary would otherwise follow on the same
    // line.
    if (request.progress) std::fputc('\n', stderr);

    const auto names = ReadMediaNames(settings.printer);
    // The name is for the report only, so a number beyond the list is no error here: with 3 names,
    // media 5 is shown as "media 5".
    const std::string mediaName =
        media < std::ssize(names) ? names[media] : "media " + std::to_string(media);
    std::error_code ignored;
    // When the size cannot be read, as for a device, file_size returns the largest uintmax_t
    // instead of throwing, and the summary shows 0.0 MB. Otherwise 2,500,000 bytes show as 2.5 MB.
    const auto bytes = fs::file_size(settings.output, ignored);
    std::printf("%d page%s of %d x %d pixels on %s: %.1f MB to %s in %.1f s\n", summary.pages,
                summary.pages == 1 ? "" : "s", summary.width, summary.height, mediaName.c_str(),
                bytes == static_cast<uintmax_t>(-1) ? 0.0 : static_cast<double>(bytes) / 1e6,
                settings.output.c_str(), seconds.count());
    return 0;
}

int ListMedia(const Settings& settings) {
    const auto names = ReadMediaNames(settings.printer);
    if (names.empty()) throw std::runtime_error("the printer lists no media");
    // The printed index counts from 0 and is the number that --media takes.
    for (size_t i = 0; i < names.size(); ++i) std::printf("%2zu  %s\n", i, names[i].c_str());
    return 0;
}

// Opens the dialog on the kept settings or, when there are none, on those the module reports. The
// result goes to the settings file, from which Print takes it.
int EditSettings(const Settings& settings) {
    const LoadedModule module(settings.module, settings.printer);
    PrinterSettingRecord record{};
    if (const auto kept = LoadKeptSettings()) {
        record = *kept;
    } else {
        LoadedModule::Check(
            module.Call().beGetPrOptions(kOptionSettings, nullptr, nullptr, &record),
            "the printer's settings cannot be read");
    }
    const int32_t answer = module.Call().callPrinterSetting(&record);
    if (answer == kDialogUnavailable) throw std::runtime_error("the dialog cannot be shown");
    // The answer may carry the ink flag added to kDialogOk, so both values count as accepted. Any
    // other answer leaves the kept file untouched, and the command still succeeds.
    if (answer == kDialogOk || answer == kDialogOk + kDialogInkChanged) KeepSettings(record);
    return 0;
}

// Copies the media's values out of the module field by field, lets the dialog edit the copy, and
// writes it back only when the dialog is accepted.
int EditPaper(const Settings& settings, int media) {
    const LoadedModule module(settings.module, settings.printer);
    PaperConfigurationRecord record{};
    for (int32_t field = 0; field < kPaperFieldCount; ++field) {
        // The getter takes the row and the field through pointers to non-const integers, so each
        // call gets its own copies and the loop counter is not exposed.
        int32_t row = media;
        int32_t which = field;
        LoadedModule::Check(
            module.Call().beGetPrOptions(kOptionPaperValue, &row, &which, &record.values[field]),
            "the media's paper configuration cannot be read");
    }
    const int32_t answer = module.Call().callPaperConfiguration(media, &record);
    if (answer == kDialogUnavailable) throw std::runtime_error("the dialog cannot be shown");
    if (answer != kDialogOk) return 0;
    for (int32_t field = 0; field < kPaperFieldCount; ++field) {
        // Here the row and the field go by value, unlike in the getter. Check throws at the first
        // field that is refused, so later ones are not sent.
        LoadedModule::Check(
            module.Call().beSetPrOptions(kOptionPaperValue, media, field, &record.values[field]),
            "the media's paper configuration cannot be changed");
    }
    return 0;
}

// Passes the measurement file's path to the module and translates the result itself, since 1 has a
// meaning of its own here that Check would not express.
int Calibrate(const Settings& settings, const std::string& measurements, int media) {
    ChooseOutput(settings.output);
    const LoadedModule module(settings.module, settings.printer);
    // This option gets the media number counted from 1, so media 0 is sent as 1. The cast is there
    // because the parameter is not const.
    const int32_t result = module.Call().beSetPrOptions(kOptionCalibrate, media + 1, 0,
                                                        const_cast<char*>(measurements.c_str()));
    if (result == 1) throw std::runtime_error(measurements + " is not a measurement file");
    if (result != 0) throw std::runtime_error("the calibration of " + measurements + " failed");
    std::printf("media %d is calibrated from %s\n", media, measurements.c_str());
    return 0;
}

int Run(int argc, char** argv) {
    Settings settings;
    // lexically_normal only tidies the text of the path: /opt/q/bin/../lib/libquilset.so becomes
    // /opt/q/lib/libquilset.so.
    settings.module = (ProgramFolder() / "../lib/libquilset.so").lexically_normal();
    settings.printer = (ProgramFolder() / "../share/quilset/Sample").lexically_normal().string();

    CLI::App app{"Drives the Quilset printer module as a RIP host would."};
    // Exactly one subcommand must be given, which is why the last return of this function can
    // stand for calibrate without a test.
    app.require_subcommand(1);
    app.add_option("--module", settings.module, "the module library")->capture_default_str();
    app.add_option("--printer", settings.printer, "the path prefix of the printer's files")
        ->capture_default_str();

    // The options are bound to these variables by reference, so they must outlive the parse. Three
    // subcommands share media, which is harmless as only one of them runs.
    std::string image;
    std::string paper = "a4";
    int media = 0;
    int copies = 1;
    int spoolMode = kSpoolNone;
    int pages = 1;
    std::string measurements;

    CLI::App* print = app.add_subcommand("print", "print a picture, or the test page");
    print->add_option("IMAGE", image, "a PNG (gray or colour) or a CMYK TIFF")
        ->check(CLI::ExistingFile);
    print->add_option("--media,-m", media, "the media's number, from `media`")
        ->capture_default_str();
    print->add_option("--paper,-p", paper, "a4, a3, a2, a0, letter, tabloid, or WxH in points")
        ->capture_default_str();
    print->add_option("--copies,-c", copies, "of each page")->check(CLI::Range(1, kMostRepeats));
    print->add_option("--spool", spoolMode, "0: none, 1: while printing, 2: whole page first")
        ->check(CLI::Range(0, 2));
    print->add_option("--pages", pages, "how many times the page is printed")
        ->check(CLI::Range(1, kMostRepeats));
    print->add_option("--output,-o", settings.output, "the printer's device or file")
        ->capture_default_str();

    CLI::App* list = app.add_subcommand("media", "list the printer's media");
    CLI::App* settingsCommand =
        app.add_subcommand("settings", "open the Printer Setting dialog; later prints use it");
    CLI::App* paperCommand =
        app.add_subcommand("paper", "open a media's Paper Configuration dialog");
    paperCommand->add_option("--media,-m", media, "the media's number")->capture_default_str();
    CLI::App* calibrate = app.add_subcommand("calibrate", "calibrate a media from measurements");
    calibrate->add_option("FILE", measurements, "the measurement file")->required();
    calibrate->add_option("--media,-m", media, "the media's number")->capture_default_str();

    // The macro returns from Run when parsing stops, both for a bad command line and for --help,
    // so nothing below runs in those cases.
    CLI11_PARSE(app, argc, argv);
    // Checked once for every command, before the number is used as an index into the media names
    // or handed to the module.
    if (media < 0) throw std::runtime_error("a media number is 0 or more");
    if (print->parsed()) return Print(settings, image, media, paper, copies, spoolMode, pages);
    if (list->parsed()) return ListMedia(settings);
    if (settingsCommand->parsed()) return EditSettings(settings);
    if (paperCommand->parsed()) return EditPaper(settings, media);
    return Calibrate(settings, measurements, media);
}

}  // namespace
}  // namespace quilset::host

// Every exception derived from std::exception ends here as one line on standard error and exit
// code 1, so the commands need no error handling of their own.
int main(int argc, char** argv) {
    try {
        return quilset::host::Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "quilset-host: " << error.what() << '\n';
        return 1;
    }
}
