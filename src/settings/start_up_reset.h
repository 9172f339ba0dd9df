// On a first start, or when the installed paper table no longer matches the factory's, the host's
// working state goes back to what it was at installation: spool and preview folders emptied, the
// job table and the driver's settings reset, the factory tables copied over the working ones.
#pragma once

namespace quilset {

// Runs once in BeNew, before the printer tables are loaded. Each step that fails is passed over.
void ResetSettingsAtStart();

// Whether the reset is due: when the ink combination cannot be read, or is 0 while the working
// and factory paper tables have different row counts.
bool IsResetDue();

}  // namespace quilset
