// The colour data that the separation engine reads: the index, a colour table, the reference
// IDs of the ink-ID correction, a calibration file and a curve block. The first byte of an input
// says which one the rest is, and whether a colour job or a gray job reads it; the other blocks of
// the chain are sound. A chain that reads to its end sets up the halftoning on what it built,
// which then screens a band.

#include <map>
#include <string>

#include "fuzz/fuzz_target.h"
#include "halftone/halftone.h"
#include "halftone/halftone_fixture.h"
#include "halftone/line_pairs.h"
#include "separation/chain_fixture.h"

namespace quilset::fuzz {
namespace {

using test::Bytes;

// Feeds a whole chain of colour blocks to the separation engine, with one block or one job
// property taken from the input. Run picks the kind and the job, and gets the other blocks from
// GoodBlocks. RunChain follows the block numbers that the engine asks for and, on a complete
// chain, hands the engine's state to ScreenBand. Seeds writes the encoding that Run reads, so the
// two must change together. A failing status is an ordinary end of a run and is not reported.
enum class Kind : uint8_t { kIndex, kColorTable, kReferenceIds, kCalibration, kCurveBlock };
// Must equal the number of enumerators in Kind: Run takes the first byte modulo this count, and
// Seeds adds it to turn a colour seed into a gray one.
constexpr uint8_t kKindCount = 5;
constexpr int32_t kTable = 5000;
constexpr int32_t kWidth = 24;
constexpr int32_t kGrayDotEntries = 256;
constexpr int32_t kColorDotEntries = 512;

Bytes GoodTable() {
    printer_data::TaggedColorTable table;
    table.grid = test::MakeGrid(true, 3, 8, [](int c, auto& in) { return (in[c % 4] + c) % 256; });
    table.inkIds = test::kSevenInkIds;
    table.percents = {{150, 100}};
    table.ramp = {{0, 100, 255}};
    table.fineRamp = {.channelCount = 2, .levels = {0, 255}, .values = {0, 1, 4000, 4080}};
    return printer_data::TaggedColorTableBlock(table);
}

Bytes GoodReference() {
    return printer_data::ToBytes(
        "zzzz<ic_data><version=\"10_00\"><ink_num=7><id_row=1><id=0:40-41-42-43-44-45-46>"
        "<default_id_step=1><default_nc_range=0><default_rank_upper_limmt=59>"
        "<mode> h_res mode & 720 single m 1 </mode></ic_data>");
}

std::string GoodCalibration() {
    std::string file =
        "Calibration //200\r\nslot name hRes vRes plane bits\r\n1 Media101 720 720 2 2\r\n"
        "//\r\n100 Other Media101\r\n//\r\n";
    // The raw part follows the text lines directly: 2 * 8 * 256 = 4096 equal bytes.
    file.append(2 * 8 * 256, '\x40');
    return file;
}

Bytes GoodCurveBlock() {
    Bytes block = {4, 1};
    // The values start again every 256 bytes, so the two leading bytes are followed by eight
    // identical curves rising from 0 to 255, 2050 bytes in all.
    for (int k = 0; k < 8 * 256; ++k) block.push_back(static_cast<uint8_t>(k % 256));
    return block;
}

// The keys are block numbers and have to agree with the index: both rows name kTable, and the
// colour row's offset of 50 matches the curves at 5000 + 50 = 5050.
std::map<int32_t, Bytes> GoodBlocks() {
    test::IndexRow row = test::ColorRow(kTable);
    row.inkIdRowOffset = 50;
    Bytes curves;
    // One curve of 256 equal bytes for each rank from 0 to 59, the upper limit that GoodReference
    // gives. Rank 3 starts at byte 768 and holds 3s.
    for (int rank = 0; rank < 60; ++rank)
        curves.insert(curves.end(), 256, static_cast<uint8_t>(rank));
    return {{0, test::IndexBlock(test::SmallIndex({row, test::GrayRow(kTable)}))},
            {kTable, GoodTable()},
            {980, {5, 0, 1, 2, 3, 4, 5, 6, 0xFE, 0xFF}},
            {990, GoodReference()},
            {kTable + 50, curves}};
}

// The halftone blocks of the sample printer, at the numbers that the separation's state names.
void ScreenBand(HalftoneParams params, const SeparationState& state) {
    const bool gray = params.pixelFormat == PixelFormat::kGray;
    const test::BlockChain sample =
        test::BlockChain::Sample(test::kFirstBlock, gray ? kGrayDotEntries : kColorDotEntries);
    // The sample keeps its blocks at fixed numbers, but the state may come from a fuzzed index and
    // name others, so the blocks are entered again under the state's numbers. Where two numbers
    // coincide, the later assignment wins.
    test::BlockChain chain;
    chain.blocks[state.firstHalftoneBlock] = sample.blocks.at(test::kFirstBlock);
    chain.blocks[printer_data::kHalftoneNodeBlock] =
        sample.blocks.at(printer_data::kHalftoneNodeBlock);
    chain.blocks[printer_data::kDitherMatrixBlock] =
        sample.blocks.at(printer_data::kDitherMatrixBlock);
    chain.blocks[test::kDotTable] = sample.blocks.at(test::kDotTable);
    chain.blocks[state.dotTableBlock] = sample.blocks.at(test::kDotTable);
    // Setup has to see the same width as the band and the pixel row below. params is a copy, so
    // the caller's width stays as it was.
    params.width = kWidth;
    const test::SetupResult setup = test::RunSetup(params, state, chain);
    if (setup.status != EngineStatus::kOk) return;
    const int32_t pixelBytes = gray ? 1 : 4;
    test::Band band(kWidth, pixelBytes, kInkCount, params.bitsPerPixel);
    std::vector<uint8_t> pixels(size_t(kWidth) * pixelBytes);
    // The cast wraps the product: byte 6 is 222 and byte 7 is 259 - 256 = 3. As 37 is odd, no
    // value repeats within 256 bytes, so the 96 bytes of a colour row all differ.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    band.Fill(pixels);
    static_cast<void>(HalftoneBand(*setup.context, band.request));
}

void RunChain(const SeparationJobBlock& job, const HalftoneParams& params,
              const std::map<int32_t, Bytes>& blocks) {
    SeparationContextPtr engine;
    int32_t next = 0;
    EngineStatus status = CreateSeparationEngine(job, params, next, engine);
    // Fuzzed blocks can name a next block that was already fed, and such a loop would not end by
    // itself; 16 feeds are the limit.
    for (int step = 0; status == EngineStatus::kOk && next != kNoBlock && step < 16; ++step) {
        const auto block = blocks.find(next);
        // The status is still kOk here, but next is not kNoBlock, so the test after the loop keeps
        // an incomplete chain from being screened.
        if (block == blocks.end()) break;
        status = FeedSeparationBlock(*engine, block->second, next);
    }
    if (status == EngineStatus::kOk && next == kNoBlock &&
        SetSeparationGains(*engine, 1, 1, 1, 1) == EngineStatus::kOk) {
        ScreenBand(params, GetSeparationState(*engine));
    }
    // Reached on every path, also after a failed create or feed, so that engines do not pile up
    // over the many runs in one process.
    static_cast<void>(DestroySeparationEngine(engine));
}

}  // namespace

void Run(ByteSpan input) {
    if (input.empty()) return;
    const auto kind = static_cast<Kind>(input[0] % kKindCount);
    // A single-byte input leaves this empty, which tests an empty block or property.
    const Bytes data(input.begin() + 1, input.end());
    std::map<int32_t, Bytes> blocks = GoodBlocks();
    const Bytes records = {'C', 'W', ':', 5, 41, 41, 44, 40, 46, 45, 46, 0xFE, 0xFF};
    std::vector<Property> properties;
    switch (kind) {
    case Kind::kIndex: blocks[0] = data; break;
    case Kind::kColorTable: blocks[kTable] = data; break;
    case Kind::kReferenceIds:
        blocks[990] = data;
        // The records go in for this kind alone; the other kinds run without them.
        properties.push_back({PropertyKey::kInkIdRecords, records});
        break;
    case Kind::kCalibration: properties.push_back({PropertyKey::kCalibrationTable, data}); break;
    case Kind::kCurveBlock: properties.push_back({PropertyKey::kCurveBlock, data}); break;
    }
    const int32_t gain = 1500;
    properties.push_back({PropertyKey::kOutputGain, PropertyBytes(gain)});
    // The quotient's parity picks the job: 0 to 4 is colour, 5 to 9 gray, 10 to 14 colour again.
    // Byte 8 gives 8 % 5 = 3, a calibration file, and 8 / 5 = 1, a gray job.
    const bool gray = input[0] / kKindCount % 2 != 0;
    RunChain(test::JobBlock(properties), gray ? test::GrayParams() : test::ColorParams(), blocks);
}

std::vector<Bytes> Seeds() {
    const std::map<int32_t, Bytes> blocks = GoodBlocks();
    printer_data::BinaryColorTable binary;
    binary.grid = test::MakeGrid(false, 3, 4, [](int c, auto& in) { return in[0] / (c + 1); });
    binary.ramp = {0, 120, 255};
    binary.locator = {4, 0, 0, 0, 2, 0, 0, 0, 0xFB, 0x69, 0xF7, 0xDC, 0, 0, 0, 0, 10, 8, 11, 8};
    std::vector<Bytes> seeds = {
        Seed(Kind::kIndex, blocks.at(0)),
        Seed(Kind::kColorTable, blocks.at(kTable)),
        Seed(Kind::kColorTable, printer_data::BinaryColorTableBlock(binary)),
        Seed(Kind::kReferenceIds, blocks.at(990)),
        Seed(Kind::kReferenceIds, {45, 40, 40, 40, 40, 40, 40}),
        Seed(Kind::kCalibration, printer_data::ToBytes(GoodCalibration())),
        Seed(Kind::kCurveBlock, GoodCurveBlock())};
    // The same blocks for a gray job.
    const size_t colorSeeds = seeds.size();
    for (size_t k = 0; k < colorSeeds; ++k) {
        // A copy, since push_back may move the vector's storage. Adding 5 keeps the kind and flips
        // the job: 3 becomes 8.
        Bytes gray = seeds[k];
        gray[0] = static_cast<uint8_t>(gray[0] + kKindCount);
        seeds.push_back(std::move(gray));
    }
    return seeds;
}

}  // namespace quilset::fuzz
