/*
 * Agrees on a page with the module before printing: it selects the media, describes the page as a
 * linked list of device entries, and submits that list first as an inquiry and then for real. The
 * engine record in the caller's NegotiatedPage takes part in both calls and must come back with a
 * positive pixel size.
 */
#include "host/page_setup.h"

#include <array>
#include <stdexcept>
#include <string>

namespace quilset::host {
namespace {

// The first number goes into the value union and the second into a field of its own, as the union
// holds one number.
PageDeviceEntry Pair(const char* key, float first, float second) {
    PageDeviceEntry entry{};
    entry.key = key;
    entry.type = kEntryPair;
    entry.value.real = first;
    entry.second = second;
    return entry;
}

PageDeviceEntry Text(const char* key, const char* text) {
    PageDeviceEntry entry{};
    entry.key = key;
    entry.type = kEntryText;
    entry.value.text = text;
    return entry;
}

PageDeviceEntry Integer(const char* key, int32_t value) {
    PageDeviceEntry entry{};
    entry.key = key;
    entry.type = kEntryInteger;
    entry.value.integer = value;
    return entry;
}

PageDeviceEntry EmptyDictionary(const char* key) {
    PageDeviceEntry entry{};
    entry.key = key;
    entry.type = kEntryDictionary;
    return entry;
}

}  // namespace

void NegotiatePage(const LoadedModule& module, const PageRequest& request, NegotiatedPage& page) {
    LoadedModule::Check(module.Call().beSetPrOptions(kOptionMedia, request.mediaIndex, 0, nullptr),
                        "the media cannot be chosen");

    const auto resolution = static_cast<float>(request.resolution);
    std::array dictionary{
        Pair("PageSize", request.widthPoints, request.heightPoints),
        Pair("HWResolution", resolution, resolution),
        Text("ProcessColorModel", request.color ? "DeviceCMYK" : "DeviceGray"),
        Integer("Orientation", 0),
        EmptyDictionary("DeviceRenderingInfo"),
    };
    // Links five entries with four pointers; the last keeps the null next from its zero
    // initialisation, which ends the list.
    for (size_t i = 0; i + 1 < dictionary.size(); ++i) dictionary[i].next = &dictionary[i + 1];

    page.engine = {};
    page.engine.colorModel = request.color ? kModelCmyk : kModelGray;
    page.engine.bitsPerColor = 8;
    // Points into page itself, so the caller must keep that object in place while the engine
    // record is in use.
    page.engine.renderingCallback = &page.rendering;

    // A refusal during the inquiry throws before anything is applied.
    for (const int32_t mode : {kPageDeviceInquire, kPageDeviceApply}) {
        // Reset before each pass, so that a zero found afterwards comes from this call.
        for (PageDeviceEntry& entry : dictionary) entry.accepted = 1;
        module.Call().setPageDevice(&page.engine, dictionary.data(), mode, 0, nullptr);
        for (const PageDeviceEntry& entry : dictionary) {
            if (entry.accepted == 0) {
                throw std::runtime_error(std::string("the printer refuses the page's ") +
                                         entry.key);
            }
        }
    }
    if (page.engine.pixelWidth <= 0 || page.engine.pixelHeight <= 0) {
        throw std::runtime_error("the page leaves nothing to print");
    }
}

}  // namespace quilset::host
