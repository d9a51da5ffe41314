#pragma once
// OggEngine: the coder engine that exports the mixdown as an Ogg Vorbis file. It adds the
// Vorbis quality, mono or stereo and seven sample rates, and an ID3v1Tag whose fields the
// file's Vorbis comments carry. Samples reach the file as 16-bit integers, whatever the
// stored sample size.
//
// The options view belongs to the user interface, which installs its maker
// (installOggEngineViewMaker); without it the engine has no view.
#include "project/export/CommonEngine.h"

#include <cstdint>

namespace lumetra {

class ID3v1Tag;

class OggEngine : public CommonEngine {
    LUMETRA_DECLARE_CLASS(OggEngine, CommonEngine)
public:
    static constexpr const char* kSection = "OggEngine";
    static constexpr const char* kQualityKey = "OGG Quality";
    // Value tags of the options view beyond the shared ones.
    enum OggTag : int32_t { kTagDialogOkTag = 1, kRateMenuTag = 100, kMonoTag = 1000, kStereoTag = 1001, kQualityTag = 1002 };
    static constexpr int32_t kRates[7] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    static constexpr const char* kRateTexts[7] = {"8.000 kHz",  "11.025 kHz", "16.000 kHz", "22.050 kHz",
                                                  "32.000 kHz", "44.100 kHz", "48.000 kHz"};
    static constexpr const char* kQualityTexts[3] = {"Fast", "Medium", "Highest"};
    static constexpr float kQualities[3] = {0.2f, 0.5f, 1.0f};

    using ViewMaker = CmObject* (*)(OggEngine& engine);

    OggEngine();
    OggEngine(const OggEngine& other);
    OggEngine& operator=(const OggEngine&) = delete;
    ~OggEngine() override;
    CmObject* clone() const override { return new OggEngine(*this); }

    // Always the section "OggEngine"; the tag keeps its own. The sample size stays 2 bytes.
    void loadSettings(const char* name = nullptr) override;
    void saveSettings(const char* name = nullptr) override;
    const FFileType* getFileType() const override;
    // Ready as it stands: the channel count is the user's mono or stereo.
    bool initDefaults() override { return true; }
    void update(CmObject* sender, int32_t hint) override;
    // A "FileSelector" OK is taken and nothing else happens; the rest as the coder engine.
    bool handleMessage(FMessage* message) override;
    bool applySetting(const std::string& name, double value, std::string& error) override;
    bool applyTags(const std::vector<std::pair<std::string, std::string>>& tags, std::string& error) override;
    // Quality, Include, Channels, Sample Rate and Options (a UView; none without the UI).
    CmObject* createOptionsView(bool withIncludeAndImport) override;
    // The tag's own view.
    CmObject* createOptionDialogView() override { return createTagOptionsView(); }
    CmObject* createTagOptionsView();

    // What a control of the options view changed (tags of OggTag and kOptionsTag).
    void applyOggControl(int32_t tag, int32_t value);
    // The quality menu's item for the quality: Fast up to 0.3, Medium up to 0.5, else Highest.
    int32_t qualityItem() const;
    // The rate menu's item for the engine's rate; the first when none matches.
    int32_t rateMenuItem() const;

    float getQuality() const { return quality_; }
    void setQuality(float quality) { quality_ = quality; }
    ID3v1Tag* getTag() const { return tag_; }

    static bool startUp();

protected:
    // 16-bit integer samples in the engine's byte order, the channel count, the encoder's
    // settings and, when the tag is to be inserted, the tag.
    bool prepareFile(AudioFile& file) override;

private:
    float quality_ = 1.0f;
    ID3v1Tag* tag_ = nullptr;
};

void installOggEngineViewMaker(OggEngine::ViewMaker maker);
void registerOggEngineClasses();

} // namespace lumetra
