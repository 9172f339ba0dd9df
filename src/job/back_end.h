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

#include "common/status.h"
#include "job/io_library.h"
#include "job/raster_output.h"
#include "job/raster_processor.h"
#include "services/files.h"
#include "services/memory.h"
#include "settings/host_context.h"
#include "settings/job_parameters.h"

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
    void SetUp(const HostMessageSink* sink, int32_t ioParameter, const HostRecord& host);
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

    // The job cycle, with the results of <quilset/job.h>:
    //     BeginJob ( BeginPage PrintBand... EndPage )... EndJob
    Status BeginJob(const HostJobDescription& description);
    Status BeginPage(const HostJobDescription& description);
    // Reverses the bytes of each colour pixel in place, also when the page is not printed.
    Status PrintBand(uint8_t* band, int32_t firstLine, int32_t lineCount);
    Status EndPage();
    Status EndJob();

    // Every printer byte passes here: to the printer, and into the spool file while one is open.
    void WriteData(ByteSpan bytes);

    // Sends the rest of an open file to the printer, with progress to the host. 0, or the first
    // failure of the library; kFailed when the file cannot be read. The file stays open where it
    // has been read to.
    Status SendFile(FileHandle file);

    // Null while the library is not bound.
    const IoLibrary* Io() const { return io_.get(); }
    // Passes a text, cut to 512 characters, to the host's message function. Nothing in the module
    // has anything to tell the host this way; it is there for diagnostics.
    void SendHostMessage(std::string_view text) const;
    // The host's message function; null when the host gave none.
    HostMessageFunction HostMessage() const { return hostMessage_; }

private:
    enum class JobState : int16_t { kNone, kJobOpen, kInPage, kPageEnded };

    Status OpenJob(const HostJobDescription& description);
    // Releases the pipeline, the raster job, the printer and the spool file of a job, whatever
    // of them exists.
    void ReleaseJob();
    size_t JobBandBytes() const;
    bool BandFitsThePage(int32_t firstLine, int32_t lineCount) const;
    Status WriteLinePair(const uint8_t* first, const uint8_t* second, int32_t line, bool blank,
                         bool writeSecond);

    // The spool file of a page that has more than one copy.
    void CreateSpoolFile();
    void DiscardSpoolFile();
    // The page is done with its spooling: the spool file goes, and so does what it had lost.
    void EndPageSpool();
    Status ReplaySpool(int32_t count);

    Status SetPrinterSettings(int32_t value, const PrinterSettingRecord& settings);
    Status ReadMediaFactors(int32_t* value, int32_t* value2, bool keys) const;

    Module& module_;
    // Every printer byte's way to WriteData, for the raster job and the command sequences.
    const OutputCallback writePrinterBytes_ = [this](ByteSpan bytes) { WriteData(bytes); };
    HostMessageFunction hostMessage_ = nullptr;
    JobParameters job_;
    int32_t separations_ = 0;  // as the page device last set it

    // Made by SetUp, in this order. Each is empty when SetUp stopped before it.
    // The ink rows of a line pair's two halftoned lines, for the widest raster; a job uses
    // JobBandBytes() of each.
    HeapBuffer<uint8_t> bandBufferA_;
    HeapBuffer<uint8_t> bandBufferB_;
    std::unique_ptr<RasterProcessor> rasterProcessor_;
    std::unique_ptr<RasterOutput> rasterOutput_;
    HeapBuffer<uint8_t> spoolBuffer_;
    std::unique_ptr<IoLibrary> io_;

    JobState state_ = JobState::kNone;
    int16_t spoolMode_ = kSpoolNone;
    bool printerOpen_ = false;
    // A write to the printer failed since the job began: the job did not reach it whole.
    bool printerFailed_ = false;
    LoggedFile spoolFile_;
    bool spoolCreated_ = false;  // it is deleted when it is done with
    // The page's spool file could not be made or written: its copies cannot be sent.
    bool spoolFailed_ = false;
    // Bytes of a page that goes only into the spool file were lost: no more of it is sent.
    bool pageDropped_ = false;
    // The media's calibration, which the separation engine reads until the job ends.
    FileContents calibration_;
};

}  // namespace quilset
