#pragma once
// The export encoders ("Coder Engine" components). An engine holds what every export needs
// whatever its format: the channel layout (split into mono files or interleaved), sample
// rate and size, what the mixdown includes, whether the result is imported, and the list
// of files written. The export drives it: initDefaults, prepare (path), one encode per
// rendered block (and channel when split), then finish, or close(false) when the export
// fails or is stopped. The base engine writes nothing and is never offered.
//
// The engines' views belong to the user interface: the engines hold only the values of
// their controls, and the views and the option dialog are made by the UI library that
// installs CoderEngineViews (installCoderEngineViews). Without it the views answer none.
#include "foundation/object/FShared.h"
#include "persistence/files/FPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class CommonEngine;
class CoderEngine;
class PAudioExport;
class FFileType;
class FMessage;
class UValue;

// What the user interface makes for the engines (one instance, installed once).
class CoderEngineViews {
public:
    virtual ~CoderEngineViews() = default;
    // The shared view parts of the options views (UViews the caller adds to its own).
    virtual CmObject* makeIncludeFrame(CoderEngine& engine, int32_t x, int32_t y) = 0;
    virtual CmObject* makeImportFrame(CoderEngine& engine, int32_t x, int32_t y) = 0;
    virtual CmObject* makeOptionsButton(CoderEngine& engine, int32_t x, int32_t y) = 0;
    // The options view of the PCM engines (a UView the caller owns).
    virtual CmObject* makeOptionsView(CommonEngine& engine, bool withIncludeAndImport) = 0;
    // Runs the option dialog on the view (its reference is taken over) until OK or Cancel
    // (true for OK); the engine's optionDialog is the dialog while it runs.
    virtual bool runOptionDialog(CoderEngine& engine, CmObject* view) = 0;
    // Ends a running option dialog as if nothing were chosen.
    virtual void closeOptionDialog(CmObject* dialog) = 0;
    // The custom area of the export's save dialog (a UView the caller owns): the options
    // view of the job's selected engine, which follows the type the dialog chooses and
    // hands the dialog's "FileSelector" messages to that engine.
    virtual CmObject* makeExportOptionsView(PAudioExport& job) = 0;
};

// Null uninstalls (tests).
void installCoderEngineViews(CoderEngineViews* views);
CoderEngineViews* coderEngineViews();

class CoderEngine : public FShared {
    LUMETRA_DECLARE_CLASS(CoderEngine, FShared)
public:
    static constexpr const char* kCategory = "Coder Engine";
    static constexpr const char* kSection = "CoderEngine";
    // The tables of a render hold this many engine channels and master channels.
    static constexpr int32_t kMaxChannels = 8;
    // What a mixdown writes until the user chose otherwise: the master bus's two channels.
    static constexpr int32_t kDefaultChannels = 2;
    static constexpr int32_t kMaxSpeakers = 16;
    // Stored rates outside this range load as the default.
    static constexpr int32_t kMinSampleRate = 1000;
    static constexpr int32_t kMaxSampleRate = 384000;
    // Control tags of the shared view parts.
    enum ControlTag : int32_t {
        kOptionsTag = 10,
        kAutomationTag = 11,
        kEffectsTag = 12,
        kMasterEffectsTag = 13,
        kPoolTag = 14,
        kTrackTag = 15,
    };

    CoderEngine();
    // Settings, maxChannels, ratio, byte count and exported paths; no controls.
    CoderEngine(const CoderEngine& other);
    CoderEngine& operator=(const CoderEngine&) = delete;
    // Lets go of the controls' values it still holds.
    ~CoderEngine() override;
    CmObject* clone() const override { return new CoderEngine(*this); }

    // Tags 11-15 of the "Include" and "Import to" controls.
    void update(CmObject* sender, int32_t hint) override;
    // Rate, size and channels as u32, then split, automation, effects, master effects,
    // pool and track as 16-bit booleans, big-endian.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // Ready to be offered; the base engine never is.
    bool initDefaults() override { return false; }
    // "FileSelector" messages of the save dialog: a new file type, OK or Cancel closes a
    // running option dialog (and is taken, also when none runs).
    bool handleMessage(FMessage* message) override;
    virtual bool shutdown() { return false; }
    // The section of the given name, "CoderEngine" without one.
    virtual void loadSettings(const char* name = nullptr);
    virtual void saveSettings(const char* name = nullptr);
    virtual void setSampleRate(int32_t rate) { sampleRate_ = rate; }

    // Creates the files of one export; false when none could be made (none is then left).
    virtual bool prepare(const FNPath& path);
    // Finishes the files and puts them in place: close(true).
    virtual bool finish() { return close(true); }
    // With commit the files take their targets' places, else they go. False when a
    // committed file could not be finished or put in place (none is then left behind).
    virtual bool close(bool commit);
    // Bytes of one channel (split) or of whole interleaved frames (channel 0); answers the
    // bytes written, negative for an error. The block may be reordered in place.
    virtual int32_t encode(int16_t channel, int32_t byteCount, void* data);
    virtual const FFileType* getFileType() const { return nullptr; }
    // The options view (a UView the caller owns); none by default.
    virtual CmObject* createOptionsView(bool withIncludeAndImport);
    // The view of the engine's option dialog; none when it has no further options.
    virtual CmObject* createOptionDialogView() { return nullptr; }
    // A named option as the command line gives it ("Bit Rate" = 192); false with the reason
    // when the engine has no such option or the value is out of its range.
    virtual bool applySetting(const std::string& name, double value, std::string& error);
    // The tag of an export job: exactly these fields ("title", "artist", "album", "year",
    // "comment"), none at all when empty; false with the reason for a field the format has
    // not or a value it cannot hold. Here: a format without tags takes none.
    virtual bool applyTags(const std::vector<std::pair<std::string, std::string>>& tags, std::string& error);
    virtual void setOriginTime(double) {}
    virtual double getOriginTime() const { return 0.0; }
    virtual void setCompressionRatio(double ratio) { compressionRatio_ = ratio; }
    virtual double getCompressionRatio() const { return compressionRatio_; }

    int32_t getNumChannels() const { return numChannels_; }
    void setNumChannels(int32_t channels) { numChannels_ = channels; }
    int32_t getSampleSize() const { return sampleSize_; }
    void setSampleSize(int32_t bytes) { sampleSize_ = bytes; }
    int32_t getSampleRate() const { return sampleRate_; }
    int32_t getMaxChannels() const { return maxChannels_; }
    void setMaxChannels(int32_t channels) { maxChannels_ = channels; }
    int64_t getBytesWritten() const { return bytesWritten_; }

    // Appends a written file's path; the path of file i, none past the last.
    void addExportedPath(const FNPath& path) { exportedPaths_.push_back(path); }
    const FNPath* getExportedPath(int32_t index) const;
    int32_t getExportedPathCount() const { return int32_t(exportedPaths_.size()); }

    bool isSplit() const { return split_; }
    bool isLittleEndian() const { return littleEndian_; }
    // The files take unsigned 8-bit samples (set by prepare).
    bool isUnsigned8() const { return unsigned8_; }
    // The files take 32-bit floating-point samples (set by prepare).
    bool isFloat() const { return float_; }
    bool wantsAutomation() const { return includeAutomation_; }
    bool wantsEffects() const { return includeEffects_; }
    bool wantsMasterEffects() const { return includeMasterEffects_; }
    bool importsToPool() const { return importToPool_; }
    bool importsToTrack() const { return importToTrack_; }
    // The engine's own dialog was cancelled.
    bool isCancelled() const { return cancelled_; }

    void setSplit(bool on) { split_ = on; }
    void setAutomation(bool on) { includeAutomation_ = on; }
    void setEffects(bool on) { includeEffects_ = on; }
    void setImportToPool(bool on) { importToPool_ = on; }
    void setImportToTrack(bool on) { importToTrack_ = on; }
    void setCancelled(bool on) { cancelled_ = on; }

    // Registers an engine class as a "Coder Engine" component (its start-up hook).
    static void registerEngine(const char* className, CmObject* (*factory)(CmObject*));

    // The shared view parts (UViews; none without the user interface): the "Include" frame
    // with "Automation" (tag 11) and "Effects" (12), the "Import to" frame with "Pool" (14)
    // and "Audio Track" (15), and the "Options" button (10).
    CmObject* makeIncludeFrame(int32_t x, int32_t y);
    CmObject* makeImportFrame(int32_t x, int32_t y);
    CmObject* makeOptionsButton(int32_t x, int32_t y);
    // The engine's option dialog on createOptionDialogView, the Options button disabled
    // while it runs; true for OK, false for Cancel or without a dialog view.
    bool runOptionsDialog();

    // The values of the controls that the view parts made (retained; the UI sets them).
    // The menus are those of the PCM engines' view.
    enum Control : int32_t {
        kAutomationBox,
        kEffectsBox,
        kPoolBox,
        kTrackBox,
        kOptionsButton,
        kChannelsMenu,
        kResolutionMenu,
        kRateMenu,
        kControlCount
    };
    void setControlValue(Control control, UValue* value);
    UValue* getControlValue(Control control) const;
    // The running option dialog (not retained).
    void setOptionDialog(CmObject* dialog) { optionDialog_ = dialog; }
    CmObject* getOptionDialog() const { return optionDialog_; }

protected:
    // What a control of the "Include" and "Import to" frames changed.
    void applyControl(int32_t tag, int32_t value);

    bool split_ = false;
    bool littleEndian_ = true;
    bool unsigned8_ = false;
    bool float_ = false;
    bool includeAutomation_ = true;
    bool includeEffects_ = true;
    bool includeMasterEffects_ = true;
    bool importToPool_ = false;
    bool importToTrack_ = false;
    bool cancelled_ = false;
    int32_t maxChannels_ = 0;
    int32_t numChannels_ = 2;
    int32_t sampleRate_ = 44100;
    int32_t sampleSize_ = 2;
    double compressionRatio_ = 1.0;
    int64_t bytesWritten_ = 0;
    std::vector<FNPath> exportedPaths_;

private:
    UValue* controls_[kControlCount] = {};
    CmObject* optionDialog_ = nullptr;
};

void registerCoderEngineClasses();

} // namespace lumetra
