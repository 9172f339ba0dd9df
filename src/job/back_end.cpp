#include "job/back_end.h"

#include <algorithm>

#include "common/arithmetic.h"
#include "job/module.h"
#include "services/data_files.h"

namespace quilset {
namespace {

// Each band buffer holds, for every 32 pixels of the widest raster, 448 bytes a bit of a dot:
// seven ink rows at up to sixteen dots a pixel.
constexpr size_t kBandBytesPer32Pixels = 448;

constexpr int kJobParametersSlot = 2;
constexpr int kInversionBufferSlot = 4;

// The HostStatus of a file being sent.
HostStatus FileProgress(int32_t percent) {
    HostStatus status{};
    status.page = 1;
    status.pageCount = 1;
    status.copiesLeft = 1;
    status.progress = percent;
    status.busy = 1;
    return status;
}

}  // namespace

BackEnd::BackEnd(const HostRecord& host, Module& module) : HostContext(host), module_(module) {}

BackEnd::~BackEnd() = default;

void BackEnd::SetUp(const HostMessageSink* sink, int32_t ioParameter, const HostRecord& host) {
    HostContext& hostContext = module_.Host();
    hostContext.SetDataSlot(&job_, kJobParametersSlot);

    module_.engine = ParseEngineDescription(LoadDataFile(DataFile::kEngineDescription));
    if (!module_.engine) return;
    const EngineDescription& engine = *module_.engine;
    job_.deviceVariant = engine.deviceVariant;
    job_.planeCount = engine.planeCount;
    job_.bitsPerPixel = engine.bitsPerPixel;
    job_.mediaIndex = JobParameters{}.mediaIndex;
    job_.horizontalFactor = JobParameters{}.horizontalFactor;
    job_.verticalFactor = JobParameters{}.verticalFactor;

    // A description with a negative width or depth describes no printer.
    if (engine.rasterWidth < 0 || engine.bitsPerPixel < 0) return;
    const size_t bandBytes = DivideRoundingUp(static_cast<size_t>(engine.rasterWidth), 32) *
                             static_cast<size_t>(engine.bitsPerPixel) * kBandBytesPer32Pixels;
    if (!bandBufferA_.Allocate(bandBytes) || !bandBufferB_.Allocate(bandBytes)) return;

    rasterProcessor_ = std::make_unique<RasterProcessor>(host);
    if (!rasterProcessor_->Prepare(engine.rasterWidth)) {
        rasterProcessor_.reset();
        return;
    }
    hostContext.SetDataSlot(rasterProcessor_->InversionBuffer(), kInversionBufferSlot);
    rasterOutput_ = std::make_unique<RasterOutput>(host);
    rasterOutput_->Init(writePrinterBytes_);

    if (!spoolBuffer_.Allocate(kSpoolBufferSize)) return;
    io_ = BindIoLibrary();
    if (!io_) return;
    if (sink == nullptr || sink->send == nullptr) return;
    hostMessage_ = sink->send;
    static_cast<void>(io_->Init(ioParameter));  // nothing depends on its answer
}

void BackEnd::TearDown() {
    ReleaseJob();
    if (io_) static_cast<void>(io_->Dispose());
    io_.reset();
    module_.engine.reset();
    bandBufferA_.Free();
    bandBufferB_.Free();
    spoolBuffer_.Free();
    rasterOutput_.reset();
    rasterProcessor_.reset();
    HostContext& hostContext = module_.Host();
    hostContext.SetDataSlot(nullptr, kInversionBufferSlot);
    hostContext.SetDataSlot(nullptr, kJobParametersSlot);
}

bool BackEnd::GetAutoTurn() const { return module_.tables.options.autoTurn != 0; }

int32_t BackEnd::GetAutoTurnWidth() const { return module_.autoTurnWidth; }

Status BackEnd::SendFile(FileHandle file) {
    if (!io_ || !spoolBuffer_) return Status::kUnavailable;
    if (const int32_t opened = io_->Open()) return static_cast<Status>(opened);

    const int64_t size = platform::FileSize(file).value_or(0);
    int64_t sent = 0;
    Status result = Status::kOk;
    while (true) {
        const auto count = ReadBytes(file, spoolBuffer_);
        if (!count) {
            result = Status::kFailed;  // a failed read is no end of the file
            break;
        }
        if (*count == 0) break;
        sent += static_cast<int64_t>(*count);
        // In 64 bits: a file of more than 21 MB would overflow 32. A file that grows while it is
        // sent, or has no size, is reported as whole.
        const int64_t percent = size > 0 ? std::min<int64_t>(sent * 100 / size, 100) : 100;
        static_cast<void>(ReportStatus(FileProgress(static_cast<int32_t>(percent))));
        if (const int32_t written = io_->Write(ByteSpan(spoolBuffer_).first(*count))) {
            result = static_cast<Status>(written);
            break;
        }
    }
    static_cast<void>(io_->Close());
    return result;
}

}  // namespace quilset
