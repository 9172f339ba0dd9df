/*
 * Prints a job by drawing the page in bands and handing each to the module. The settings are
 * applied first and the page is negotiated next, because the agreed raster fixes the size of the
 * source, the line buffers and the band. Each row then goes from the page source into the writer's
 * line buffer, is converted to ink bytes in the band, and reaches the module once the band is full
 * or the page ends. A guard object ends the job when something throws between its start and its
 * regular end.
 */
#include "host/print_job.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quilset::host {
namespace {

constexpr int kColorBytes = 4;  // a band pixel of a colour job: K, Y, M, C

// Turns a line of the page into a band line, with the module's colour adjustment for colour.
class BandWriter {
public:
    // Keeps references to the module and the page, which must outlive the writer. width_ is
    // declared before the two buffers because their sizes are computed from it.
    BandWriter(const LoadedModule& module, const NegotiatedPage& page, Samples samples)
        : module_(module),
          page_(page),
          samples_(samples),
          width_(page.engine.pixelWidth),
          line_(size_t(width_) * ChannelsOf(samples)),
          cmyk_(size_t(width_) * kColorBytes) {}

    void Convert(std::span<uint8_t> bandLine) {
        if (page_.engine.colorModel == kModelGray) {
            for (int x = 0; x < width_; ++x) bandLine[x] = static_cast<uint8_t>(255 - line_[x]);
            return;
        }
        // Complemented RGB, or CMYK as it is, four samples a pixel in the order C, M, Y, K.
        const bool rgb = samples_ != Samples::kCmyk;
        for (int x = 0; x < width_; ++x) {
            uint8_t* pixel = &cmyk_[size_t(x) * kColorBytes];
            if (samples_ == Samples::kCmyk) {
                std::copy_n(&line_[size_t(x) * kColorBytes], kColorBytes, pixel);
            } else {
                // A gray sample serves all three of C, M and Y.
                const int step = ChannelsOf(samples_);
                for (int c = 0; c < ChannelsOf(Samples::kRgb); ++c) {
                    // Light becomes ink: an RGB red of (255, 0, 0) turns into C 0, M 255, Y 255.
                    // With a gray source step is 1, so c % step is always 0 and picks the same
                    // sample three times.
                    pixel[c] = static_cast<uint8_t>(255 - line_[size_t(x) * step + c % step]);
                }
                // Black starts empty, and the request below announces the input as CMY.
                pixel[3] = 0;
            }
        }
        // The adjustment works in place on cmyk_. The flag rgb also holds for a gray source, whose
        // sample has been spread over C, M and Y by now.
        ColorAdjustRequest request =
            InterleavedAdjustment(cmyk_.data(), width_, rgb ? kInputCmy : kInputCmykAlways,
                                  static_cast<uint32_t>(page_.rendering.selector));
        if (module_.Call().adjustColors(&request, nullptr) != 0) {
            throw std::runtime_error("the printer's colour profile is missing");
        }
        // The band wants the four inks in reverse order, so C, M, Y, K becomes K, Y, M, C.
        for (int x = 0; x < width_; ++x) {
            const uint8_t* pixel = &cmyk_[size_t(x) * kColorBytes];
            uint8_t* out = &bandLine[size_t(x) * kColorBytes];
            out[0] = pixel[3];
            out[1] = pixel[2];
            out[2] = pixel[1];
            out[3] = pixel[0];
        }
    }

    // The caller fills this buffer before every Convert, which reads whatever it holds. It is
    // never resized, so the span stays valid.
    std::span<uint8_t> Line() { return line_; }

private:
    const LoadedModule& module_;
    const NegotiatedPage& page_;
    Samples samples_;
    int width_;
    std::vector<uint8_t> line_;
    std::vector<uint8_t> cmyk_;
};

// Ends the job if the printing stops half-way, so that the module is left clean.
class OpenJob {
public:
    explicit OpenJob(const LoadedModule& module) : module_(module) {}
    OpenJob(const OpenJob&) = delete;
    OpenJob& operator=(const OpenJob&) = delete;
    ~OpenJob() {
        // The result is ignored, because this may run while an exception is on its way and a
        // destructor must not throw another.
        if (open_) module_.Call().beJobEnd(nullptr);
    }

    void Begin(const HostJobDescription& job) {
        LoadedModule::Check(module_.Call().beJobBegin(&job, nullptr), "the job cannot begin");
        // Set only after the check, so a job that the module refused to begin is not ended.
        open_ = true;
    }

    void End() {
        // Cleared before the call, so that the destructor doesn't end the job a second time if
        // this fails.
        open_ = false;
        LoadedModule::Check(module_.Call().beJobEnd(nullptr), "the job cannot end");
    }

private:
    const LoadedModule& module_;
    bool open_ = false;
};

}  // namespace

ColorAdjustRequest InterleavedAdjustment(uint8_t* pixels, int32_t pixelCount, int32_t inputKind,
                                         uint32_t selector) {
    ColorAdjustRequest request{};
    request.pixelCount = pixelCount;
    request.layout = kLayoutInterleaved;
    // Interleaved samples need just the first plane; the other fields not set here stay zero.
    request.planes[0] = pixels;
    request.inputKind = inputKind;
    request.work = 1;
    request.bitsPerSample = 8;
    request.maximumValue = 255;
    request.selector = selector;
    return request;
}

// The settings come into force at once, as the job's own.
void ApplySettings(const LoadedModule& module, const PrintRequest& request) {
    PrinterSettingRecord record{};
    if (request.settings) {
        // A copy, so the caller's settings keep their own media.
        record = *request.settings;
    } else {
        LoadedModule::Check(
            module.Call().beGetPrOptions(kOptionSettings, nullptr, nullptr, &record),
            "the printer's settings cannot be read");
    }
    // The setting counts media from 1 while the request counts from 0, so index 0 is stored as 1.
    // It is written last, over whatever media the record held.
    record.values[kSettingMediaType] = static_cast<int16_t>(request.page.mediaIndex + 1);
    LoadedModule::Check(module.Call().beSetPrOptions(kOptionSettings, 0, 0, &record),
                        "the settings cannot be applied");
}

// Sizes and resolution come from the engine record, thus from what the module agreed to, and not
// from the request. The casts drop any fraction.
HostJobDescription DescribeJob(const PrintRequest& request, const EngineRecord& engine) {
    HostJobDescription job{};
    job.mediaIndex = request.page.mediaIndex;
    job.colorMode = request.page.color ? kColorModeCmyk : kColorModeGray;
    job.horizontalResolution = static_cast<int32_t>(engine.resolution.x);
    job.verticalResolution = static_cast<int32_t>(engine.resolution.y);
    job.paperWidth = static_cast<int32_t>(engine.media.width);
    job.paperLength = static_cast<int32_t>(engine.media.height);
    job.rasterWidth = engine.pixelWidth;
    job.rasterHeight = engine.pixelHeight;
    job.lineLength = engine.byteWidth;
    job.spoolMode = static_cast<int16_t>(request.spoolMode);
    job.copies = static_cast<int16_t>(request.copies);
    return job;
}

PrintSummary PrintJob(const LoadedModule& module, const PrintRequest& request) {
    ApplySettings(module, request);
    NegotiatedPage page;
    NegotiatePage(module, request.page, page);
    const EngineRecord& engine = page.engine;
    HostJobDescription job = DescribeJob(request, engine);

    // The source is called without a test, so the request must provide one, unlike the progress
    // and band callbacks. It runs before the job begins, so a failure here leaves nothing to end.
    const std::unique_ptr<PageSource> source =
        request.source(engine.pixelWidth, engine.pixelHeight);
    BandWriter writer(module, page, source->Kind());
    // At least one line, or the loop over the bands would never advance.
    const int bandHeight =
        std::max(1, request.bandHeight > 0 ? request.bandHeight : engine.bandHeight);
    std::vector<uint8_t> band(size_t(engine.byteWidth) * bandHeight);

    OpenJob open(module);
    open.Begin(job);
    for (int pageNumber = 1; pageNumber <= request.pages; ++pageNumber) {
        LoadedModule::Check(module.Call().bePageBegin(&job, nullptr), "the page cannot begin");
        for (int first = 0; first < engine.pixelHeight; first += bandHeight) {
            // The last band may be shorter: 1000 lines in bands of 300 start at 0, 300, 600 and
            // 900, and the last holds 100. Its buffer still has older rows behind those, which is
            // why the line count goes along.
            const int lines = std::min(bandHeight, engine.pixelHeight - first);
            for (int line = 0; line < lines; ++line) {
                source->ReadLine(first + line, writer.Line());
                writer.Convert(std::span(band).subspan(size_t(line) * engine.byteWidth,
                                                       size_t(engine.byteWidth)));
            }
            if (request.bands) {
                request.bands(std::span(band).first(size_t(engine.byteWidth) * lines), first,
                              lines);
            }
            LoadedModule::Check(module.Call().bePrintBand(band.data(), first, lines, nullptr),
                                "the page cannot be printed");
            if (request.progress) {
                request.progress(pageNumber, double(first + lines) / engine.pixelHeight);
            }
        }
        LoadedModule::Check(module.Call().bePageEnd(nullptr), "the page cannot end");
    }
    open.End();
    return {engine.pixelWidth, engine.pixelHeight, request.pages};
}

}  // namespace quilset::host
