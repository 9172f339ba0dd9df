// A small model of inks printed over each other on paper, good enough to compute ICC profiles
// from: each ink at full coverage keeps a share of the light in each of X, Y and Z, and partial
// coverage keeps that share raised to the coverage's power (in the log domain the inks add up).
#pragma once

#include <array>

namespace quilset::printer_data {

// CIE XYZ with the D50 white at Y = 100.
struct Xyz {
    double x = 0, y = 0, z = 0;
};

struct Lab {
    double l = 0, a = 0, b = 0;
};

constexpr Xyz kD50White{96.42, 100.0, 82.49};

Lab XyzToLab(const Xyz& xyz);
Xyz LabToXyz(const Lab& lab);

// Amounts of cyan, magenta, yellow and black, each 0 to 1.
using CmykAmounts = std::array<double, 4>;

struct SubtractiveInks {
    Xyz paper{92.0, 95.0, 78.0};
    std::array<Xyz, 4> solids;      // the paper under each ink alone at full coverage
    std::array<double, 4> gains{};  // coverage = amount ^ gain: dot gain above 1 darkens less
    double overprint = 1.0;         // below 1: a second ink takes less than alone

    Xyz Reflect(const CmykAmounts& amounts) const;
    Lab operator()(const CmykAmounts& amounts) const { return XyzToLab(Reflect(amounts)); }
};

// A press-like set: the CMYK source of the sample printer.
SubtractiveInks PressInks();

}  // namespace quilset::printer_data
