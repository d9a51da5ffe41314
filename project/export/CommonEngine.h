#pragma once
// CommonEngine: the coder engine that writes the export as ordinary audio files through
// the per-format file handlers: one file, or one mono file per channel when split. Each
// file is written under a temporary name beside its target and takes the target's place
// only when the whole export has finished.
#include "project/export/CoderEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class AudioFile;
class FDefaults;
class ID3v1Tag;

class CommonEngine : public CoderEngine {
    LUMETRA_DECLARE_CLASS(CommonEngine, CoderEngine)
public:
    // Channels 300, resolution 200 and sample rate 100 of the options view.
    enum MenuTag : int32_t { kRateTag = 100, kResolutionTag = 200, kChannelsTag = 300 };
    // The value lists of the resolution and rate menus.
    static constexpr int32_t kResolutions[4] = {8, 16, 24, 32};
    static constexpr int32_t kRates[10] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 64000, 88200, 96000};
    // A RIFF or AIFF chunk size is 32 bits: no file's data may pass this many bytes.
    static constexpr int64_t kMaxDataBytes = 0xFFFFFFFFll - 4096;

    CommonEngine();
    CommonEngine(const CommonEngine& other);
    ~CommonEngine() override;
    CmObject* clone() const override { return new CommonEngine(*this); }

    void update(CmObject* sender, int32_t hint) override;
    // 3 or more channels take maxChannels (when set); true.
    bool initDefaults() override;
    // Finishes an open export.
    bool shutdown() override;
    // Fails for a path without a name, a format no file takes, or a file that cannot be
    // prepared or created; no file is left behind then.
    bool prepare(const FNPath& path) override;
    bool close(bool commit) override;
    int32_t encode(int16_t channel, int32_t byteCount, void* data) override;
    // Channels, resolution and sample rate, with the "Include" and "Import to" frames when
    // asked (a UView of 407 x 170; none without the user interface).
    CmObject* createOptionsView(bool withIncludeAndImport) override;

    // What a menu of the options view chose (tags of MenuTag).
    void applyMenu(int32_t tag, int32_t item);
    // The items the menus show for the settings (a value without an item of the table has
    // one of its own after the table's).
    int32_t channelsItem() const;
    int32_t resolutionItem() const;
    int32_t rateItem() const;

    // The target of file `index` of a split export of `channels`: base + "L." / "R." or
    // "<n>." + extension.
    static std::string splitName(const FNPath& path, int32_t index, int32_t channels);
    bool isOpen() const { return open_; }
    int32_t getFileCount() const { return int32_t(files_.size()); }
    AudioFile* getFile(int32_t index) const;

protected:
    // Format-specific set-up of a new file before it is created.
    virtual bool prepareFile(AudioFile& file);
    // For the compressed formats' engines: the settings of the section with 2-byte samples
    // and mono or stereo only (nothing stored keeps what the engine had, stereo when new),
    // then the tag's; the section.
    FDefaults* loadCodedSettings(const char* section, ID3v1Tag* tag);
    // 16-bit integer samples in the engine's byte order and its channel count; the tag
    // (shared with the file) when it is to be inserted.
    void prepareCodedFile(AudioFile& file, ID3v1Tag* tag);
    // applyTags for an engine with a tag: the tag cleared, then the given fields.
    static bool applyTagsTo(ID3v1Tag& tag, const std::vector<std::pair<std::string, std::string>>& tags,
                            std::string& error);
    // The item of a three-item menu ("Quality" = 0, 1 or 2) as the command line gives it.
    static bool menuItemOf(const std::string& name, double value, int32_t items, int32_t& item, std::string& error);
    // The save dialog's OK ("FileSelector", "Type" "OkClicked"), which those engines take
    // and do nothing more with.
    static bool isFileSelectorOk(FMessage* message);

private:
    struct Output;
    std::vector<std::unique_ptr<Output>> files_;
    bool open_ = false;
};

void registerCommonEngineClasses();

} // namespace lumetra
