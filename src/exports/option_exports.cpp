// The user's print choices.

#include <quilset/options.h>

#include "exports/guard.h"
#include "job/module.h"

using namespace quilset;

// Passes option calls to the back end with their arguments as they come, null pointers included,
// and turns its status into the host's result.
int32_t BeSetPrOptions(int32_t option, int32_t value, int32_t value2, void* record) {
    return WithModule(
        [&](Module& module) { return module.Back().SetOption(option, value, value2, record); });
}

int32_t BeGetPrOptions(int32_t option, int32_t* value, int32_t* value2, void* record) {
    return WithModule(
        [&](Module& module) { return module.Back().GetOption(option, value, value2, record); });
}
