#pragma once
// The mixdown export job: renders the master output over a range offline through the audio
// engine and writes it through a coder engine (the encoder of the chosen file type) to one
// file, or one file per channel, which it can then add to the pool or insert as tracks.
//
// Outputs are written to hidden temporary siblings and put in place only when the whole
// render succeeded: an abort, a write error or a failed render leaves no new file behind
// and an existing target as it was. The transport always ends where it stood.
//
// Headless callers (the command-line tool, tests) use PAudioExport::runHeadless, which
// needs no window and answers with a status and a sentence for the user.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"
#include "persistence/files/FPath.h"
#include "transport/TTime.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class CoderEngine;
class FFileType;

// One offered engine: the engine (retained), its file type (not owned) and its options
// view (made on first display, released with the entry). Counted, so that the job's list
// and the list of a copied job can share their entries.
class EngineInfo : public FShared {
    LUMETRA_DECLARE_CLASS(EngineInfo, FShared)
public:
    EngineInfo() = default;
    // Retains the engine.
    EngineInfo(CoderEngine* engine, const FFileType* fileType);
    // Copies the three references without retaining them (the copy is a view of the entry).
    EngineInfo(const EngineInfo& other);
    ~EngineInfo() override;
    CmObject* clone() const override { return new EngineInfo(*this); }
    static CmObject* create(CmObject* context);

    CoderEngine* engine = nullptr;
    const FFileType* fileType = nullptr;
    CmObject* optionsView = nullptr;

private:
    bool owns_ = false;
};

// The range and target of a headless export.
struct MixdownExportOptions {
    TTime start;                       // the project position the file starts at
    TTime end;                         // exclusive; after start
    std::string fileType = "Wave File"; // the description of the engine's file type
    std::string path;                  // the target file
    // Set from any thread (a signal handler, another thread) to stop the render; the export
    // then leaves no file and reports kAborted.
    const std::atomic<bool>* abort = nullptr;
    // The format of the file, one interleaved file at the engine's rate.
    int32_t channels = 2;
    int32_t sampleSize = 2; // bytes per sample
    // With sampleSize 4: 32-bit floats, the only 4-byte samples the engines write.
    bool floatSamples = false;
    // The engine's own options by name (an AC-3 export's "Bit Rate" in kbit/s, ...), over
    // its stored settings; a name the engine lacks or a value out of range fails the export.
    std::vector<std::pair<std::string, double>> settings;
    // The file's tag fields by name ("title", "artist", "album", "year", "comment"): a file
    // with a tag holds these and no other field, a file without any gets no tag.
    std::vector<std::pair<std::string, std::string>> tags;
};

enum class MixdownExportStatus : int32_t {
    kDone = 0,
    kAborted,          // stopped on request; nothing written
    kEmptyRange,       // end not after start
    kRangeTooLong,     // the range does not fit the engine's 32-bit sample positions
    kUnknownFileType,  // no coder engine writes that file type
    kTooManyChannels,  // more than 8 engine channels or 16 master channels
    kOpenFailed,       // the target could not be opened for writing
    kNotEnoughSpace,   // the volume has too little free space for the estimate
    kRenderFailed,     // the engine did not render (not running, or failed)
    kWriteFailed,      // writing or putting the file in place failed
    kBusy,             // another export is running
    kBadSetting,       // an option the engine does not have or a value out of its range
    kReadFailed,       // a file the mixdown plays could not be opened or read while it rendered
};

struct MixdownExportResult {
    MixdownExportStatus status = MixdownExportStatus::kRenderFailed;
    std::string message;            // one sentence for the user; empty on success
    std::vector<std::string> files; // the files in place after success
    int64_t frames = 0;             // sample frames written per channel
    int32_t rate = 0;               // of every file written
    int32_t bits = 0;
    int32_t channels = 0;           // per file
    bool ok() const { return status == MixdownExportStatus::kDone; }
};

class PAudioExport : public FShared {
    LUMETRA_DECLARE_CLASS(PAudioExport, FShared)
public:
    // Its path is the stored "Export Path".
    PAudioExport();
    // Copies the path, the selection and the list.
    PAudioExport(const PAudioExport& other);
    ~PAudioExport() override;
    CmObject* clone() const override { return new PAudioExport(*this); }
    static CmObject* create(CmObject* context);

    // The archive form is the path only.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // One export with the selected engine over the transport's locators; the written files
    // are imported as the engine's flags ask. True for success and for a user abort (no
    // message wanted); false, also after a write error, when the caller should show "An
    // error occurred during the export!".
    bool run();
    // The same render over an explicit range, with no import and no file collection.
    bool renderRange(const TTime& start, const TTime& end);

    // The first engine when none was chosen; none with an empty list.
    EngineInfo* getSelectedEngine();
    void setSelectedEngine(EngineInfo* info) { selected_ = info; }
    // The first entry whose file type has the same description as the given one.
    void selectEngineByFileType(const FFileType& type);
    // Takes over one reference on the engine.
    EngineInfo* addEngine(CoderEngine* engine);
    CmLinkedList& getEngines() { return engines_; }

    FNPath& getPath() { return path_; }
    void setPath(const FNPath& path) { path_ = path; }
    void loadExportPath();

    bool insertAsNewTracks(const std::vector<FNPath>& files, const TTime* time);
    bool importToPool(const std::vector<FNPath>& files);

    // How the last run or renderRange ended, for callers that want more than the bool.
    const MixdownExportResult& getLastResult() const { return last_; }

    // A headless export over the options' range: engines from the "Coder Engine"
    // components, the one of the options' file type, no dialog, no import.
    static MixdownExportResult runHeadless(const MixdownExportOptions& options);

private:
    bool render(int64_t start, int64_t end, bool withFiles, const std::atomic<bool>* externalAbort);

    FNPath path_;
    EngineInfo* selected_ = nullptr;
    CmLinkedList engines_;
    MixdownExportResult last_;
};

// The start-up hook "PAudioExport": the settings section with an empty "Export Path".
bool initExportDefaults();

void registerAudioExportClasses();

} // namespace lumetra
