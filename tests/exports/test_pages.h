// Pages that the tests of whole jobs print.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>

#include "host/page_source.h"

namespace quilset::test {

using host::PageSource;
using host::Samples;

// Every pixel alike.
class FlatPage : public PageSource {
public:
    FlatPage(Samples samples, uint8_t value) : samples_(samples), value_(value) {}
    Samples Kind() const override { return samples_; }
    void ReadLine(int /*y*/, std::span<uint8_t> line) const override {
        std::ranges::fill(line, value_);
    }

private:
    Samples samples_;
    uint8_t value_;
};

// Noise, the same for the same line: a picture with every tone in every place.
class NoisePage : public PageSource {
public:
    explicit NoisePage(Samples samples) : samples_(samples) {}
    Samples Kind() const override { return samples_; }
    void ReadLine(int y, std::span<uint8_t> line) const override {
        std::minstd_rand random(static_cast<uint32_t>(y) + 1);
        for (uint8_t& sample : line) sample = static_cast<uint8_t>(random() >> 8);
    }

private:
    Samples samples_;
};

}  // namespace quilset::test
