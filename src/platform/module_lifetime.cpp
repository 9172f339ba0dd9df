#include "platform/module_lifetime.h"

namespace quilset::platform {
namespace {

// The holders that hold an object, the last enlisted first.
constinit UntilUnloadBase* enlisted = nullptr;

}  // namespace

void UntilUnloadBase::Enlist() {
    if (enlisted_) return;
    enlisted_ = true;
    next_ = std::exchange(enlisted, this);
}

void DestroyUntilUnloadObjects() {
    // A destructor that uses another such object makes it anew, at the head, so it goes too.
    while (UntilUnloadBase* holder = enlisted) {
        enlisted = std::exchange(holder->next_, nullptr);
        holder->enlisted_ = false;
        holder->Destroy();
    }
}

}  // namespace quilset::platform
