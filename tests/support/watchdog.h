// Calls that may never end, made where they cannot hold the tests up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace quilset::test {

// The result of `call`, made in a child process of this one, or nothing when the child did not
// answer within `seconds` (or ended in any other way than by answering).
std::optional<int32_t> WithinSeconds(unsigned seconds, const std::function<int32_t()>& call);

}  // namespace quilset::test
