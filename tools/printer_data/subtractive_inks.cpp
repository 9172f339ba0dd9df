/*
 * Converts between XYZ and Lab relative to the D50 white, and models a press whose inks each
 * filter the light of the paper. Reflect works in logarithms, so that ink effects add up before
 * one exponential turns them back into XYZ.
 */
#include "printer_data/subtractive_inks.h"

#include <algorithm>
#include <cmath>

namespace quilset::printer_data {
namespace {

// At this limit both branches of LabF give 6/29, so the curve has no jump there.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116; }
double LabInverseF(double f) {
    // Testing the cube picks the same branch that LabF took on the way in.
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
}

}  // namespace

Lab XyzToLab(const Xyz& xyz) {
    const double fx = LabF(xyz.x / kD50White.x);
    const double fy = LabF(xyz.y / kD50White.y);
    const double fz = LabF(xyz.z / kD50White.z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Xyz LabToXyz(const Lab& lab) {
    const double fy = (lab.l + 16) / 116;
    return {kD50White.x * LabInverseF(fy + lab.a / 500), kD50White.y * LabInverseF(fy),
            kD50White.z * LabInverseF(fy - lab.b / 200)};
}

Xyz SubtractiveInks::Reflect(const CmykAmounts& amounts) const {
    std::array<double, 3> logShare{};
    double total = 0;
    for (size_t ink = 0; ink < amounts.size(); ++ink) {
        // Clamping comes first, as a negative amount raised to a fraction is not a number. A gain
        // below 1 darkens the midtones: 0.5 with 0.85 covers about 0.555.
        const double coverage = std::pow(std::clamp(amounts[ink], 0.0, 1.0), gains[ink]);
        const Xyz& solid = solids[ink];
        // Full coverage of one ink gives back its solid exactly. Solids and paper must be above 0
        // for the logarithm.
        logShare[0] += coverage * std::log(solid.x / paper.x);
        logShare[1] += coverage * std::log(solid.y / paper.y);
        logShare[2] += coverage * std::log(solid.z / paper.z);
        total += coverage;
    }
    // Where inks lie on inks, each takes a little less than it would alone.
    const double damping = total > 1 ? std::pow(overprint, total - 1) : 1.0;
    return {paper.x * std::exp(logShare[0] * damping), paper.y * std::exp(logShare[1] * damping),
            paper.z * std::exp(logShare[2] * damping)};
}

SubtractiveInks PressInks() {
    SubtractiveInks inks;
    inks.paper = {91.0, 94.0, 80.0};
    inks.solids = {{
        {18.0, 25.0, 55.0},  // cyan
        {35.0, 17.0, 28.0},  // magenta
        {75.0, 80.0, 9.0},   // yellow
        {2.2, 2.3, 2.0},     // black
    }};
    // The gains follow the ink order of the solids, as Reflect reads both with one index.
    inks.gains = {0.85, 0.85, 0.9, 0.8};
    inks.overprint = 0.93;
    return inks;
}

}  // namespace quilset::printer_data
