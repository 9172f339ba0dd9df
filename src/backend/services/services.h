// The services that the back end, the engines and the dialogs use in place of the platform.
// This header brings all of them; most files include just the one they need.
#pragma once

#include "backend/services/data_files.h"
#include "backend/services/files.h"
#include "backend/services/ink_combination.h"
#include "backend/services/memory.h"
#include "backend/services/output_channel.h"
#include "backend/services/paths.h"
#include "backend/services/registry.h"
#include "backend/services/string_files.h"
#include "backend/services/temp_file.h"
