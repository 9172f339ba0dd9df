// What the benchmarks share: a fresh folder with the sample printer, the built module loaded on
// it, a photo-like page, and the reference that every figure is given against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/loaded_module.h"
#include "host/page_source.h"
#include "host/print_job.h"
#include "printer_data/printer_folder.h"

namespace quilset::bench {

// While it lives, the registry, the printer's output and the temporary files lie in a fresh
// folder that holds a copy of the sample printer as it was built.
class Workspace {
public:
    Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace();

    const printer_data::PrinterFolder& Printer() const { return printer_; }
    // The built module, loaded afresh.
    std::unique_ptr<host::LoadedModule> Load() const;
    // Empties the printer's output, which grows with every job.
    void ForgetOutput() const;

private:
    std::filesystem::path root_;
    std::optional<std::string> previousTemporary_;
    printer_data::PrinterFolder printer_;
};

// Smooth shading in every channel, a few hard edges and a little grain, as a photograph has.
class PhotoPage : public host::PageSource {
public:
    PhotoPage(int width, int height) : width_(width), height_(height) {}
    host::Samples Kind() const override { return host::Samples::kRgb; }
    void ReadLine(int y, std::span<uint8_t> line) const override;

private:
    int width_;
    int height_;
};

// A colour job of one page of the given size in points, on the media of that index.
host::PrintRequest PhotoRequest(float widthPoints, float heightPoints, int mediaIndex);

// Ramps in every channel and some edges, four samples a pixel, rows top down: the picture the
// reference and the engines' benchmarks share.
std::vector<uint8_t> RampPicture(int32_t width, int32_t lines);

// The reference: plain integer Floyd-Steinberg, one dot size, over 21 planes of ready amounts
// taken from a picture of four samples a pixel. Seconds for one run over the whole picture, the
// best of a few.
double FloydSteinbergSeconds(std::span<const uint8_t> picture, int32_t width, int32_t lines);

// The reference's seconds for a million pixels, each in all 21 planes, on ramps of its own.
double FloydSteinbergSecondsPerMillion();

}  // namespace quilset::bench
