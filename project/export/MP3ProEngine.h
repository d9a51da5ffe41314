#pragma once
// MP3ProEngine: the coder engine that exports the mixdown as an MP3 file. The output format is
// an entry of the list the MP3 codec module offers for the engine's rate and channels; seven
// encoder switches, the quality and the format travel to the encoder as the new file's
// "MP3EncoderAttribute" and "MP3PROFormatListAttribute", the ID3v1Tag as its "ID3v1Tag".
// Samples reach the file as 16-bit integers, whatever the stored sample size.
//
// The options view belongs to the user interface, which installs its maker
// (installMP3ProEngineViewMaker); without it the engine has no view.
#include "project/export/CommonEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class ID3v1Tag;
class UStringListValue;
class UValue;

class MP3ProEngine : public CommonEngine {
    LUMETRA_DECLARE_CLASS(MP3ProEngine, CommonEngine)
public:
    static constexpr const char* kSection = "MP3ProEngine";
    static constexpr const char* kFormatKey = "MP3 Format";
    static constexpr const char* kQualityKey = "MP3 Quality";
    static constexpr const char* kProKey = "MP3 Pro";
    // Value tags of the options view beyond the shared ones.
    enum Mp3Tag : int32_t {
        kTagDialogOkTag = 1,
        kRateMenuTag = 100,
        kMonoTag = 1000,
        kStereoTag = 1001,
        kFormatTag = 1002,
        kQualityTag = 1003,
        kProTag = 1004
    };
    static constexpr const char* kQualityTexts[3] = {"Fast", "Medium", "Highest"};
    // The encoder's quality word for each item of the quality menu.
    static constexpr int16_t kEncoderQualities[3] = {7, 5, 2};
    static constexpr int32_t kSwitchCount = 7;
    // The switch of joint stereo among them.
    static constexpr int32_t kJointStereoSwitch = 4;
    // The attribute's flag of each switch, in field order.
    static const int32_t kSwitchFlags[kSwitchCount];

    using ViewMaker = CmObject* (*)(MP3ProEngine& engine);

    MP3ProEngine();
    MP3ProEngine(const MP3ProEngine& other);
    MP3ProEngine& operator=(const MP3ProEngine&) = delete;
    ~MP3ProEngine() override;
    CmObject* clone() const override { return new MP3ProEngine(*this); }

    // Always the section "MP3ProEngine"; the tag keeps its own. The mp3PRO switch is never read
    // back, and the sample size stays 2 bytes.
    void loadSettings(const char* name = nullptr) override;
    void saveSettings(const char* name = nullptr) override;
    const FFileType* getFileType() const override;
    bool initDefaults() override { return true; }
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool applySetting(const std::string& name, double value, std::string& error) override;
    bool applyTags(const std::vector<std::pair<std::string, std::string>>& tags, std::string& error) override;
    // Attributes (the format), Quality, Include, Channels, Sample Rate, the mp3PRO switch and
    // Options; the format menu is filled once it is made.
    CmObject* createOptionsView(bool withIncludeAndImport) override;
    CmObject* createOptionDialogView() override { return createTagOptionsView(); }
    CmObject* createTagOptionsView();

    // What a control of the options view changed (tags of Mp3Tag and kOptionsTag); the sender
    // is the control's value where a change sets it back.
    void applyMp3Control(int32_t tag, int32_t value, UValue* sender = nullptr);
    // The menu texts of the formats for the engine's rate, channels and mode; the format index
    // is kept within them.
    std::vector<std::string> buildFormatList();
    // Fills the format menu (when there is one) and answers the count.
    int32_t fillFormatMenu();
    // The options view's menus, which the view hands over (retained; none lets go).
    void setFormatMenu(UStringListValue* menu);
    void setRateMenu(UValue* menu);
    UStringListValue* getFormatMenu() const { return formatMenu_; }
    // The rate menu's item for the engine's rate; the first when none matches.
    int32_t rateMenuItem() const;

    int32_t getFormatIndex() const { return formatIndex_; }
    void setFormatIndex(int32_t index) { formatIndex_ = index; }
    int32_t getFormatCount() const { return formatCount_; }
    int32_t qualityItem() const;
    float getQuality() const { return quality_; }
    bool isPro() const { return pro_; }
    bool getSwitch(int32_t index) const { return index >= 0 && index < kSwitchCount && switches_[index]; }
    void setSwitch(int32_t index, bool on)
    {
        if (index >= 0 && index < kSwitchCount)
            switches_[index] = on;
    }
    ID3v1Tag* getTag() const { return tag_; }

    static bool startUp();

protected:
    bool prepareFile(AudioFile& file) override;

private:
    // A rate without formats moves the menu on; each rate is tried once per choice.
    void stepRate(int32_t item);

    bool switches_[kSwitchCount] = {true, true, true, true, true, true, true};
    bool pro_ = false;
    int32_t formatCount_ = 0;
    int32_t formatIndex_ = 0;
    float quality_ = 1.0f;
    ID3v1Tag* tag_ = nullptr;
    UStringListValue* formatMenu_ = nullptr;
    UValue* rateMenu_ = nullptr;
    // The rate items tried since the user's choice, while the menu steps.
    uint32_t triedRates_ = 0;
    bool stepping_ = false;
};

void installMP3ProEngineViewMaker(MP3ProEngine::ViewMaker maker);
void registerMP3ProEngineClasses();

} // namespace lumetra
