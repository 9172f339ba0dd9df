/*
 * Writes the English captions, messages and option lists of the dialogs into the printer folder,
 * each set under its own number. No string carries a key: its place in the list tells what it is,
 * so inserting, removing or reordering an item shifts the meaning of those after it. Captions and
 * messages go through WriteStrings, choices through WriteOptionList. The media lists alone are
 * gathered from other data, the sample media of each ink set.
 */
#include "printer_data/dialog_strings.h"

#include <string>
#include <vector>

#include "printer_data/sample_media.h"

namespace quilset::printer_data {
namespace {

// Empty strings hold places that must not close up. Without the two in front of it, "Color
// intent:" would move from index 18 to 16, counted from 0.
void WriteCaptions(const PrinterFolder& folder) {
    folder.WriteStrings(1008, {
                                  "Printer Setting",   // the title
                                  "OK",                // not used: OK keeps its text
                                  "Cancel",            //
                                  "Paper Setting",     // groups and labels, by control
                                  "Paper size:",       //
                                  "Paper source:",     //
                                  "Print Setting",     //
                                  "Media type:",       //
                                  "RGB simulation:",   //
                                  "CMYK simulation:",  //
                                  "Pure black:",       //
                                  "Color mode:",       //
                                  "Bidirectional:",    //
                                  "Auto sheet cut:",   //
                                  "Draw cut line:",    //
                                  "Auto turn:",        //
                                  "",                  // 17 and 18 are not used
                                  "",                  //
                                  "Color intent:",     //
                              });
    // Combination n has its name at index 5 + n, counted from 0, so combination 2 is found at
    // index 7. The three empty strings before the label are part of that offset.
    folder.WriteStrings(1013, {
                                  "Ink Information",
                                  "",
                                  "",
                                  "",
                                  "Ink combination:",
                                  "Standard inks",  // combination 0
                                  "Archival inks",  // 1 and 2 use the alternate ink set
                                  "Archival inks, matte black",
                                  "Cancel",
                              });
    // A unit is a string of its own, right after the label it belongs to: "%" at index 5 follows
    // "Color Density" at index 4. The paper feed adjustment has no unit string.
    folder.WriteStrings(1010, {
                                  "Paper Configuration",
                                  "OK",
                                  "Cancel",
                                  "Default",
                                  "Color Density",
                                  "%",
                                  "Drying Time per Print Head Pass",
                                  "(0.1 s)",
                                  "Paper Feed Adjustment",
                                  "Paper Thickness",
                                  "(0.1 mm)",
                                  "Paper Suction",
                                  "Standard",
                                  "Cut Method",
                                  "Load...",
                                  "Save...",
                              });

    // The first eleven messages stay empty; they are there to give the question below its index,
    // 11.
    std::vector<std::string> messages(12);
    messages[11] =
        "Changing the inks replaces the media and paper settings with those that come with the "
        "new inks. Change the inks?";
    folder.WriteStrings(14000, messages);
}

// Keeps the order of MediaOf, so item n of a media list is medium n of that ink set, and
// reordering the sample media reorders the list with it.
std::vector<std::string> MediaNames(InkSet inkSet) {
    std::vector<std::string> names;
    for (const SampleMedia& media : MediaOf(inkSet)) names.emplace_back(media.name);
    return names;
}

void WriteLists(const PrinterFolder& folder) {
    // The multiplication sign in the sizes is not ASCII, so the bytes passed on depend on the
    // encodings the compiler uses for source and strings.
    folder.WriteOptionList(2101, {
                                     "A4, 210 × 297 mm",
                                     "A3, 297 × 420 mm",
                                     "A2, 420 × 594 mm",
                                     "A1, 594 × 841 mm",
                                     "A0, 841 × 1189 mm",
                                     "Letter, 8.5 × 11 in",
                                     "Tabloid, 11 × 17 in",
                                     "Arch D, 24 × 36 in",
                                     "Arch E, 36 × 48 in",
                                 });
    folder.WriteOptionList(2102, {"Roll 1", "Roll 2", "Cut sheet"});
    folder.WriteOptionList(2106, {"Off", "On for text", "On for graphics", "On for everything"});
    folder.WriteOptionList(2107, {"Color", "Grayscale"});
    folder.WriteOptionList(
        2108, {"Perceptual", "Relative colorimetric", "Saturation", "Absolute colorimetric"});
    // Three lists with the same two items: in each, item 0 is off and item 1 is on.
    folder.WriteOptionList(2109, {"Off", "On"});
    folder.WriteOptionList(2110, {"Off", "On"});
    folder.WriteOptionList(2111, {"Off", "On"});
    // Item n + 1 stands for profile n of the colour matching's lists; item 0 for none.
    folder.WriteOptionList(6100, {"None", "Coated press", "Uncoated press", "Newsprint"});
    // Counts like list 6100: "sRGB" is item 1 and so profile 0, "Wide-gamut RGB" is item 2 and
    // profile 1.
    folder.WriteOptionList(6102, {"None", "sRGB", "Wide-gamut RGB"});
    // The media lists of the two ink sets are 6101 and 6103; the number between them belongs to
    // the RGB profiles.
    folder.WriteOptionList(6101, MediaNames(InkSet::kStandard));
    folder.WriteOptionList(6103, MediaNames(InkSet::kAlternate));
    folder.WriteOptionList(6121, {"Cut each page", "Cut after the job", "Do not cut"});
}

}  // namespace

// Neither step reads what the other writes and their numbers do not overlap, so the order of the
// two calls does not matter.
void WriteDialogStrings(const PrinterFolder& folder) {
    WriteCaptions(folder);
    WriteLists(folder);
}

}  // namespace quilset::printer_data
