/*
 * Turns numbered profile choices into file paths and from them makes the CMYK and RGB transforms
 * and the black curve that ColorMatcher holds. A choice passes through ProfileName to a list entry
 * and through FindProfile to a path; Setup pairs each source path with the printer's. The
 * transforms come from a library bound at run time, so binding has to precede Setup, and
 * conversions without a transform answer kNotConverted. The black curve comes from
 * MatchProfileRamps instead and does not depend on that library.
 */
#include "colormatch/color_matcher.h"

#include <new>

#include "colormatch/profile_ramps.h"
#include "platform/system.h"
#include "services/data_files.h"
#include "services/files.h"
#include "services/ink_combination.h"
#include "services/string_files.h"

namespace quilset {
namespace {

constexpr std::string_view kLibraryName = "ZERivADU.DLL";

constexpr StringFile kCmykProfileList{6000};
constexpr StringFile kStandardPrinterProfileList{6001};
constexpr StringFile kRgbProfileList{6002};
constexpr StringFile kAlternatePrinterProfileList{6003};

// CMYK sources are matched colorimetrically, whatever the user chose for RGB.
constexpr int32_t kCmykIntent = 1;

std::optional<StringFile> ProfileList(ProfileKind kind) {
    switch (kind) {
    case ProfileKind::kCmykSource: return kCmykProfileList;
    case ProfileKind::kRgbSource: return kRgbProfileList;
    case ProfileKind::kPrinter: break;
    }
    // The printer list depends on the ink combination at the time of the call, so the same printer
    // choice can name another profile after the inks change. With no ink set there is no list, and
    // Setup then fails.
    const auto inkSet = InkSetOf(GetInkCombination());
    if (!inkSet) return std::nullopt;
    return inkSet == InkSet::kStandard ? kStandardPrinterProfileList : kAlternatePrinterProfileList;
}

std::optional<std::string> Found(const std::string& folder, const std::string& name) {
    std::string path = folder + '\\' + name;
    if (FileExists(path)) return path;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ProfileName(ProfileKind kind, int32_t choice) {
    if (choice == 0) return std::nullopt;
    const auto list = ProfileList(kind);
    if (!list) return std::nullopt;
    return GetStringEntry(*list, choice);
}

std::optional<std::string> FindProfile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // The first hit wins, so a profile here hides one of the same name in a system folder. Paths
    // are built one by one: a hit in the first folder returns before the second is looked up.
    for (const DataFile folder : {DataFile::kFirstProfileFolder, DataFile::kSecondProfileFolder}) {
        const auto path = BuildDataPath(folder);
        if (!path) return std::nullopt;
        if (auto found = Found(*path, name)) return found;
    }
    for (const std::string& folder : platform::SystemColorFolders()) {
        if (auto found = Found(folder, name)) return found;
    }
    return std::nullopt;
}

ColorMatcher::ColorMatcher(const HostRecord& host) : HostContext(host) {
    // Without the library there are no transforms, but the black curve is still derived.
    static_cast<void>(BindLibrary());
    try {
        // The result is dropped because a matcher without a printer profile is still usable: a
        // later Setup can supply one. No options are set yet, so this runs with kIntentPrinter.
        static_cast<void>(Setup(1, 1, 1));
    } catch (const std::bad_alloc&) {
        // No destructor runs for a matcher that is not made: the transforms go here.
        ReleaseTransform(cmykTransform_);
        ReleaseTransform(rgbTransform_);
        throw;
    }
}

ColorMatcher::~ColorMatcher() {
    // Transforms made since the last job end are still held: the library must not keep them.
    ReleaseTransform(cmykTransform_);
    ReleaseTransform(rgbTransform_);
}

bool ColorMatcher::BindLibrary() {
    library_.module = platform::Library(kLibraryName);
    const bool bound = library_.module &&
                       library_.module.Bind("InitColorMatching", library_.init) &&
                       library_.module.Bind("ExecuteColorMatching", library_.execute) &&
                       library_.module.Bind("ReleaseColorMatching", library_.release);
    // Binding is all or nothing. A partly bound library is dropped whole, so a non-null init means
    // that execute and release are there too.
    if (!bound) library_ = Library();
    return bound;
}

int32_t ColorMatcher::IntentOption() const {
    return options_ != nullptr ? options_->colorIntent : int32_t{kIntentPrinter};
}

ColorTransform* ColorMatcher::MakeTransform(const std::string& source, const std::string& printer,
                                            int32_t intent) const {
    if (library_.init == nullptr) return nullptr;
    return library_.init(platform::NativePath(source).c_str(),
                         platform::NativePath(printer).c_str(), intent);
}

// Takes the member by reference and clears it, so releasing twice does nothing the second time.
void ColorMatcher::ReleaseTransform(ColorTransform*& transform) const {
    if (transform != nullptr && library_.release != nullptr) library_.release(transform);
    transform = nullptr;
}

Status ColorMatcher::Setup(int32_t cmykChoice, int32_t rgbChoice, int32_t printerChoice) {
    // Deliberately, an RGB transform alone is not released here: a set-up without an RGB
    // profile goes on using the one it has.
    if (HasCmykTransform()) Release();

    const auto lookUp = [](ProfileKind kind, int32_t choice) -> std::optional<std::string> {
        const auto name = ProfileName(kind, choice);
        return name ? FindProfile(*name) : std::nullopt;
    };
    const auto cmykPath = lookUp(ProfileKind::kCmykSource, cmykChoice);
    const auto rgbPath = lookUp(ProfileKind::kRgbSource, rgbChoice);
    const auto printerPath = lookUp(ProfileKind::kPrinter, printerChoice);
    // Only the printer profile is required; a missing source profile just skips its transform. By
    // now a held CMYK transform has already been released, while the black curve stays as it was.
    if (!printerPath) return Status::kFailed;

    const int32_t intent = IntentOption();
    if (cmykPath) cmykTransform_ = MakeTransform(*cmykPath, *printerPath, kCmykIntent);
    if (rgbPath) {
        // The new transform is made before the old one goes, so an exception in between leaves the
        // member still owning a valid one.
        ColorTransform* replacement = MakeTransform(*rgbPath, *printerPath, intent);
        ReleaseTransform(rgbTransform_);
        rgbTransform_ = replacement;
    }
    if (cmykPath) {
        // Filled locally, so a derivation that fails halfway cannot spoil the stored curve. Entry
        // k is the printer level for source level k, over 256 steps.
        BlackCurve curve{};
        const RampStatus derived = MatchProfileRamps(
            platform::NativePath(*cmykPath), platform::NativePath(*printerPath),
            static_cast<int32_t>(RampChannel::kBlack), intent, std::ssize(curve), curve);
        // A profile that the curve cannot be read from keeps the curve there was.
        if (derived == RampStatus::kOk) blackCurve_ = curve;
    }
    return Status::kOk;
}

void ColorMatcher::Release() {
    ReleaseTransform(cmykTransform_);
    ReleaseTransform(rgbTransform_);
    lastAdjustSelector = -1;
}

int32_t ColorMatcher::ConvertCmyk(uint8_t* quads, int32_t count, uint8_t* destination) const {
    if (cmykTransform_ == nullptr) return kNotConverted;
    // execute needs no null check: a transform can only have come from init, which is bound
    // together with it.
    return library_.execute(cmykTransform_, quads, kQuadCmyk, count,
                            destination != nullptr ? destination : quads, kQuadCmyk);
}

int32_t ColorMatcher::ConvertRgb(uint8_t* quads, int32_t count, uint8_t* destination) const {
    if (rgbTransform_ == nullptr) return kNotConverted;
    return library_.execute(rgbTransform_, quads, kQuadXrgb, count,
                            destination != nullptr ? destination : quads, kQuadCmyk);
}

}  // namespace quilset
