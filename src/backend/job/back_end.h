// The back end: it turns the host's jobs, pages and bands into printer bytes, and answers the
// host's options. There is one, made by BeNew and destroyed by BeDelete.
//
// Its set-up stops at the first piece it cannot have, and says nothing: whatever needs a missing
// piece then answers kUnavailable.
#pragma once

#include <quilset/job.h>
#include <quilset/options.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "backend/job/io_library.h"
#include "backend/services/files.h"
#include "backend/services/memory.h"
#include "backend/settings/host_context.h"
#include "backend/settings/job_parameters.h"
#include "common/status.h"

namespace quilset {

class Module;

class BackEnd : public HostContext {
public:
    // The size of the buffer through which copies are replayed and files are sent.
    static constexpr size_t kSpoolBufferSize = 65536;

    BackEnd(const HostRecord& host, Module& module);
    ~BackEnd() override;

    // BeNew's part: reads the engine description, prepares the job parameters and the buffers,
    // binds the I/O library and initialises it.
    void SetUp(const HostMessageSink* sink, int32_t ioParameter);
    // BeDelete's part: releases what SetUp made.
    void TearDown();

    int32_t GetDeviceVariant() const { return job_.deviceVariant; }
    int32_t GetMediaIndex() const { return job_.mediaIndex; }
    void SetOutputPage(int32_t outputPage) { job_.outputPage = outputPage; }
    void SetSeparations(int32_t separations) { separations_ = separations; }
    bool GetAutoTurn() const;
    int32_t GetAutoTurnWidth() const;

    const JobParameters& Job() const { return job_; }
    JobParameters& Job() { return job_; }

    // The options of BeSetPrOptions and BeGetPrOptions; <quilset/options.h> lists them.
    Status SetOption(int32_t option, int32_t value, int32_t value2, void* record);
    Status GetOption(int32_t option, int32_t* value, int32_t* value2, void* record);
    // Puts the saved choices back in force.
    void RestoreOptions();
    // Keeps the choices in force as those to restore.
    void SaveOptions();
    // The media of a MediaType name, through option 7. False when the name selects none.
    bool SelectMediaByName(std::string_view name);

    // Sends the rest of an open file to the printer, with progress to the host. 0, or the first
    // failure of the library; kFailed when the file cannot be read. The file stays open where it
    // has been read to.
    Status SendFile(FileHandle file);

    // Null while the library is not bound.
    const IoLibrary* Io() const { return io_.get(); }
    // The host's message function; null when the host gave none.
    HostMessageFunction HostMessage() const { return hostMessage_; }

private:
    Status SetPrinterSettings(int32_t value, const PrinterSettingRecord& settings);
    Status ReadMediaFactors(int32_t* value, int32_t* value2, bool keys) const;

    Module& module_;
    HostMessageFunction hostMessage_ = nullptr;
    JobParameters job_;
    int32_t separations_ = 0;  // as the page device last set it

    // Made by SetUp, in this order. Each is empty when SetUp stopped before it.
    HeapBuffer<uint8_t> inversionBuffer_;  // gray samples complemented: raster width x 256 bytes
    HeapBuffer<uint8_t> bandBufferA_;      // halftoned rows of a line pair
    HeapBuffer<uint8_t> bandBufferB_;
    // The RasterProcessor and the RasterOutput come here, made after the band buffers.
    HeapBuffer<uint8_t> spoolBuffer_;
    std::unique_ptr<IoLibrary> io_;

    // The job cycle's state (none, job open, in page, page ended) and its spool file come here.
};

}  // namespace quilset
