// Everything that lives from BeNew to BeDelete, with one owner:
//
//     BeNew:    host context, path prefix, back end and its set-up, colour matcher,
//               start-up reset, printer tables
//     BeDelete: printer tables saved, back end torn down, then colour matcher, back end and
//               host context destroyed
//
// Both can be called again: a second BeNew starts from nothing, as the first did.
#pragma once

#include <quilset/job.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "colormatch/color_matcher.h"
#include "common/status.h"
#include "job/back_end.h"
#include "settings/engine_description.h"
#include "settings/host_context.h"
#include "settings/printer_tables.h"

namespace quilset {

class Module {
public:
    explicit Module(const HostRecord& host);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module();

    // The host context that the options and the page device keep the colour choices in.
    HostContext& Host() { return *hostContext_; }
    const HostContext& Host() const { return *hostContext_; }
    BackEnd& Back() { return *backEnd_; }
    const BackEnd& Back() const { return *backEnd_; }

    // The media and paper tables with the option records.
    PrinterTables tables;
    // Nothing when the description is missing or too short: the back end's set-up then stopped.
    std::optional<EngineDescription> engine;
    // The roll width, in points, within which AutoTurn lays a page sideways.
    int32_t autoTurnWidth = 0;
    // Set from job begin to job end; the colour adjustment looks at it.
    bool jobOpenFlag = false;
    // As the page device's DeviceRenderingInfo last gave it: whether the host's rendering
    // callback applies the transfer functions.
    int32_t callbackDoesTransfers = 0;

    // Made by BeNew after the back end's set-up. Each job end releases its transforms.
    std::unique_ptr<ColorMatcher> colorMatcher;

private:
    friend Status StartModule(std::string_view, int32_t, const HostMessageSink*, const HostRecord*);
    friend void StopModule();

    Status Start(std::string_view pathPrefix, int32_t ioParameter, const HostMessageSink* sink,
                 const HostRecord& host);
    void Stop();
    // Stop without saving anything.
    void Release();

    std::unique_ptr<HostContext> hostContext_;
    std::unique_ptr<BackEnd> backEnd_;
};

// The module that BeNew made; null before it and after BeDelete.
Module* CurrentModule();

// BeNew: kOk when the printer tables are loaded, else kUnavailable. A module that exists is
// stopped first. A null host record counts as one of zeros.
Status StartModule(std::string_view pathPrefix, int32_t ioParameter, const HostMessageSink* sink,
                   const HostRecord* host);

// BeDelete. Nothing happens before BeNew.
void StopModule();

}  // namespace quilset
