#include "platform/dialog_template.h"

#include <map>
#include <utility>

#include "platform/module_lifetime.h"

namespace quilset::platform {
namespace {

struct Resources {
    std::map<int32_t, const DialogTemplate*> templates;
    std::map<std::string, Bitmap, std::less<>> bitmaps;
};

// Registered at load, withdrawn at unload: the unload function may run after the exit of the
// process has destroyed what it destroys.
constinit UntilUnload<Resources> registered;

Resources& Registered() { return *registered; }

}  // namespace

void RegisterDialogTemplate(int32_t number, const DialogTemplate& layout) {
    Registered().templates[number] = &layout;
}

void RegisterBitmap(std::string_view name, Bitmap bitmap) {
    Registered().bitmaps.insert_or_assign(std::string(name), std::move(bitmap));
}

void WithdrawDialogResources() { Registered() = Resources(); }

const DialogTemplate* FindDialogTemplate(int32_t number) {
    const auto found = Registered().templates.find(number);
    return found != Registered().templates.end() ? found->second : nullptr;
}

const Bitmap* FindBitmap(std::string_view name) {
    const auto found = Registered().bitmaps.find(name);
    return found != Registered().bitmaps.end() ? &found->second : nullptr;
}

}  // namespace quilset::platform
