// The module's colour transforms: from the chosen CMYK and RGB source profiles to the chosen
// printer profile, made by the colour-matching library that the module loads by name, and the
// black curve that goes with them.
//
// BeNew makes the one ColorMatcher, which sets up the first profile of each list at once;
// each colour adjustment may set it up again for the host's choice, and a job's end releases it.
#pragma once

#include <quilset/color_matching.h>
#include <quilset/job.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/status.h"
#include "platform/library.h"
#include "settings/host_context.h"
#include "settings/print_options.h"

namespace quilset {

// The printer's black level for each source black level, 0 to 255.
using BlackCurve = std::array<int32_t, 256>;

enum class ProfileKind : int32_t { kCmykSource = 1, kRgbSource = 2, kPrinter = 3 };

// The name that choice `choice` (from 1) of a profile list gives; nothing for choice 0, or when
// the list cannot be read or is too short.
std::optional<std::string> ProfileName(ProfileKind kind, int32_t choice);

// The path of the first place where the profile opens: the printer's two profile folders, then
// the system's colour folders. Nothing when a profile folder is not listed.
std::optional<std::string> FindProfile(const std::string& name);

class ColorMatcher : public HostContext {
public:
    // What a conversion answers when there is no transform to convert with.
    static constexpr int32_t kNotConverted = 1;

    explicit ColorMatcher(const HostRecord& host);
    ~ColorMatcher() override;

    // Until this is called, set-ups use the printer profile's own intent and no pure black.
    void UseOptions(const PrintOptionRecord* options) { options_ = options; }
    int8_t PureBlackOption() const { return options_ != nullptr ? options_->pureBlack : 0; }

    // kFailed when the printer profile is not chosen or not found. Choices count from 1.
    Status Setup(int32_t cmykChoice, int32_t rgbChoice, int32_t printerChoice);
    void Release();

    // Quads of kQuadCmyk in, kQuadCmyk out, into `destination`, or in place when it is null.
    // 0 when converted, kNotConverted without a CMYK transform, else the library's answer.
    int32_t ConvertCmyk(uint8_t* quads, int32_t count, uint8_t* destination = nullptr) const;
    // Quads of kQuadXrgb in, kQuadCmyk out, in the same way.
    int32_t ConvertRgb(uint8_t* quads, int32_t count, uint8_t* destination = nullptr) const;

    bool HasCmykTransform() const { return cmykTransform_ != nullptr; }
    bool HasRgbTransform() const { return rgbTransform_ != nullptr; }

    // Nothing until a set-up has derived one.
    const std::optional<BlackCurve>& GetBlackCurve() const { return blackCurve_; }

    // The selector of the last set-up that a colour adjustment asked for, -1 for none (every
    // release forgets it), and what that set-up answered.
    int32_t lastAdjustSelector = -1;
    Status lastSetupResult = Status::kOk;

private:
    struct Library {
        platform::Library module;
        decltype(&InitColorMatching) init = nullptr;
        decltype(&ExecuteColorMatching) execute = nullptr;
        decltype(&ReleaseColorMatching) release = nullptr;
    };

    [[nodiscard]] bool BindLibrary();
    int32_t IntentOption() const;
    ColorTransform* MakeTransform(const std::string& source, const std::string& printer,
                                  int32_t intent) const;
    void ReleaseTransform(ColorTransform*& transform) const;

    Library library_;
    ColorTransform* cmykTransform_ = nullptr;
    ColorTransform* rgbTransform_ = nullptr;
    std::optional<BlackCurve> blackCurve_;
    const PrintOptionRecord* options_ = nullptr;
};

}  // namespace quilset
