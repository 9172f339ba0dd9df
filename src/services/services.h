// The services that the back end, the engines and the dialogs use in place of the platform.
// This header brings all of them; most files include just the one they need.
#pragma once

#include "services/data_files.h"
#include "services/files.h"
#include "services/ink_combination.h"
#include "services/memory.h"
#include "services/output_channel.h"
#include "services/paths.h"
#include "services/registry.h"
#include "services/string_files.h"
#include "services/temp_file.h"
