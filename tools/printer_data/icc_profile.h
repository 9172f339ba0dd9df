// ICC profiles (version 2) for the sample printer and for tests: a CMYK profile computed from a
// model of its inks, with lookup-table tags of either width and either connection space.
#pragma once

#include <functional>
#include <string>

#include "printer_data/byte_writer.h"
#include "printer_data/subtractive_inks.h"

namespace quilset::printer_data {

enum class LutKind { kLut8, kLut16 };  // lut8Type "mft1", lut16Type "mft2"
enum class ConnectionSpace { kLab, kXyz };

using CmykModel = std::function<Lab(const CmykAmounts&)>;

struct CmykProfileRecipe {
    std::string description;
    CmykModel model;
    CmykModel saturationModel;  // for A2B2; empty: the same as model
    LutKind kind = LutKind::kLut16;
    ConnectionSpace connection = ConnectionSpace::kLab;
    int gridPoints = 11;        // a side of the A2B tags' lookup table
    double inputGamma = 1.0;    // the input tables are x^(1/inputGamma): finer grid in the light
    bool fallingBlack = false;  // black's input table falls, and its grid runs from full to none
    int inputEntries = 256;     // lut16 only: lut8 tables always have 256
    int outputEntries = 256;    // likewise
    int renderingIntent = 0;    // of the header
    bool printable = true;      // adds B2A tags, without which a colour engine cannot print to it
    int inverseGridPoints = 17;
};

Bytes CmykProfile(const CmykProfileRecipe& recipe);

// The standard RGB space, as a matrix-and-curves profile.
Bytes SrgbProfile();

// The amounts that print `target` under `model`: black by a gray-component rule, then the
// chromatic inks by least squares. Out of gamut, the nearest that the inks reach.
CmykAmounts InvertCmykModel(const CmykModel& model, const Lab& target);

}  // namespace quilset::printer_data
