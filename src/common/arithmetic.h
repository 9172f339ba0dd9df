// Small integer steps that recur wherever sizes are worked out.
#pragma once

#include <concepts>
#include <type_traits>

namespace quilset {

// Both want value >= 0 and step > 0, and compute in the type of `value`.
template <std::integral T>
constexpr T DivideRoundingUp(T value, std::type_identity_t<T> step) {
    return (value + step - 1) / step;
}

template <std::integral T>
constexpr T RoundUp(T value, std::type_identity_t<T> step) {
    return DivideRoundingUp(value, step) * step;
}

}  // namespace quilset
