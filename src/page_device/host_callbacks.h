// The host's small questions besides the dictionary: what paper a tray holds, and the short
// external commands that set options or ask for the ink set.
//
// An external command is a list of items separated by commas, each of two characters: a letter
// that names an option and a digit or lower-case letter for its value, 0 to 35 ("A1,B3,Ka").
//     00      saves the options in force as those that every job end restores
//     12      asks for the ink set: "PPI" for combination 1, "PP2" for 2, "HCD" for any other
//     Onnnn   the roll width for AutoTurn in points, four digits; it ends the list
//     dumpengine   sets nothing, and the status becomes -1
#pragma once

#include <quilset/page_device.h>

#include <cstdint>
#include <string_view>

#include "page_device/page_device_context.h"

namespace quilset {

// The longest command, in characters; a longer one is refused.
constexpr int32_t kMaxCommandLength = 99;

struct CommandAnswer {
    int32_t status = 0;       // 1 after a save or the ink set's question, -1 for a dump
    std::string_view answer;  // a constant of the module; empty for a refused command
};

// Runs the items of `command` (`length` characters, or up to a zero byte), passing `record` on to
// every option it sets.
CommandAnswer RunExternalCommand(const char* command, int32_t length, void* record,
                                 BackEndControls& backEnd);

// Copies the answer and its terminator to `buffer`, which holds *capacity characters and one
// more, and sets *capacity to the answer's length. An answer that does not fit is not copied:
// *capacity becomes 0, and so does the result. Otherwise the result is the command's status.
int32_t DeliverAnswer(const CommandAnswer& answer, char* buffer, int32_t* capacity);

// False, with nothing written, when there is no such tray: trays are counted up to the
// EngineRecord's inputTrays. Every tray holds the largest white paper.
bool FillTrayDetails(const EngineRecord& engine, int32_t tray, const EngineDescription& description,
                     TrayDetails& details);

}  // namespace quilset
