#pragma once
// The export encoders ("Coder Engine" components): an engine describes the format it writes
// (channels, sample size, rate, byte order, sign, one file per channel or interleaved) and
// takes the rendered bytes channel by channel.
//
// Outputs go to hidden temporary siblings of their targets; close(true) puts each in its
// target's place, close(false) removes them, so a failed or aborted export never leaves a
// partial file and never touches an existing target.

#include "foundation/object/FShared.h"
#include "persistence/files/FPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FFileType;
class FMessage;

class CoderEngine : public FShared {
    LUMETRA_DECLARE_CLASS(CoderEngine, FShared)
public:
    static constexpr const char* kCategory = "Coder Engine";
    // The tables of a render hold this many engine channels and master channels.
    static constexpr int32_t kMaxChannels = 8;
    static constexpr int32_t kMaxSpeakers = 16;

    CoderEngine() = default;
    CoderEngine(const CoderEngine& other) = default;
    CmObject* clone() const override { return nullptr; }

    // --- Set-up by the export command.
    void setSpeakerChannelCount(int32_t count) { speakerChannels_ = count; }
    int32_t getSpeakerChannelCount() const { return speakerChannels_; }
    // Ready to be offered; an engine with 3 or more channels takes the speaker channel count
    // as its channel count. The base engine is never ready.
    virtual bool prepare() { return false; }
    virtual void setStartTime(double seconds) { startTime_ = seconds; }
    double getStartTime() const { return startTime_; }
    // Only engines that write speaker positions take these.
    virtual void setChannelMask(uint32_t mask, const std::vector<int32_t>& order, int32_t speakers);
    virtual const FFileType* getFileType() const { return nullptr; }
    // The engine's own options view (the caller owns it); none by default.
    virtual CmObject* createOptionsView() { return nullptr; }
    // "FileSelector" messages of the save dialog.
    bool handleMessage(FMessage* message) override;
    virtual void loadSettings() {}
    virtual void saveSettings() {}
    // The format of one export, for a caller that reads no settings (rate 0 follows the
    // project's rate).
    virtual void setFormat(int32_t channels, int32_t sampleSize, uint32_t sampleRate, bool floatSamples = true)
    {
        channels_ = channels;
        sampleSize_ = sampleSize;
        sampleRate_ = sampleRate;
        float_ = sampleSize == 4 && floatSamples;
    }
    // The engine's own dialog was cancelled.
    bool isCancelled() const { return cancelled_; }

    // --- The export.
    virtual bool open(const FNPath& path) = 0;
    // Finishes the outputs: with commit they take their targets' places, else they go.
    // False when a committed output could not be finished or put in place (none is then
    // left behind).
    virtual bool close(bool commit) = 0;
    // Bytes of one channel (split) or of whole interleaved frames (channel 0); negative for
    // an error.
    virtual int32_t write(int32_t channel, int32_t byteCount, const void* data) = 0;
    virtual int32_t getNbChannels() const { return channels_; }
    virtual int32_t getSampleSize() const { return sampleSize_; }
    virtual uint32_t getSampleRate() const { return sampleRate_; }
    virtual double getSizeRatio() const { return 1.0; }
    // The target of the i-th output of the last open; none past the last.
    virtual const FNPath* getOutputPath(int32_t index) const;

    bool isSplit() const { return split_; }
    bool isLittleEndian() const { return littleEndian_; }
    bool isUnsigned() const { return unsigned_; }
    // 32-bit floating-point samples (else integers).
    bool isFloat() const { return float_; }
    bool wantsAutomation() const { return automation_; }
    bool wantsEffects() const { return effects_; }
    bool importsToPool() const { return importToPool_; }
    bool importsToTrack() const { return importToTrack_; }

    void setSplit(bool on) { split_ = on; }
    void setAutomation(bool on) { automation_ = on; }
    void setEffects(bool on) { effects_ = on; }
    void setImportToPool(bool on) { importToPool_ = on; }
    void setImportToTrack(bool on) { importToTrack_ = on; }
    void setCancelled(bool on) { cancelled_ = on; }

protected:
    int32_t channels_ = 2;
    int32_t sampleSize_ = 2;
    uint32_t sampleRate_ = 44100;
    int32_t speakerChannels_ = 2;
    double startTime_ = 0.0;
    bool split_ = false;
    bool littleEndian_ = false;
    bool unsigned_ = false;
    bool float_ = false;
    bool automation_ = true;
    bool effects_ = true;
    bool importToPool_ = false;
    bool importToTrack_ = false;
    bool cancelled_ = false;
    std::vector<FNPath> outputs_;
};

// The folder that holds a path ("." for a bare name).
std::string folderOfPath(const std::string& path);

// A file being written under a hidden temporary name beside its target.
class TemporaryOutput {
public:
    TemporaryOutput() = default;
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    // Removes a temporary file that was neither committed nor discarded.
    ~TemporaryOutput();

    // Reserves ".<name>.<12 hex digits>.tmp" in the target's folder (created exclusively);
    // false when the folder cannot take it. A target that is a symbolic link stands for the
    // file it names, which commit replaces.
    bool reserve(const std::string& target);
    const std::string& temporaryPath() const { return temporary_; }
    const std::string& targetPath() const { return target_; }
    // Syncs the finished file, renames it over the target and syncs the folder; the
    // temporary file is gone either way.
    bool commit();
    void discard();

private:
    std::string target_;
    std::string temporary_;
};

} // namespace lumetra
