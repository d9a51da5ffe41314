#pragma once
// DolbyDigitalEngine: the coder engine that exports the mixdown as an AC-3 stream. It
// writes one "Dolby Digital File" through AC3FileHandler and hands that file its
// AC3EncoderUnit (the codec module "ac3encoder") and the channel count as attributes;
// each channel's block of 32-bit floats in the host's order goes to the file tagged with
// its channel, and the handler encodes once the block's last channel has come. With "Save
// as Dolby Digital Wave File" the stream goes as IEC 61937 bursts into a 16-bit stereo
// Wave file at the stream's rate (Mix.ac3 becomes Mix.wav); a preview is written as
// bursts to "previewAC3.sdf" in the private temporary folder. The file is written under a
// temporary name and takes its target's place only when the export finishes. Without the
// module the engine is not offered.
//
// The engine's views (the options view and the encoder's view in PAC3OptionDialog) are
// made by the export views library, which installs them here.
#include "project/export/CommonEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class AC3EncoderUnit;

class DolbyDigitalEngine : public CommonEngine {
    LUMETRA_DECLARE_CLASS(DolbyDigitalEngine, CommonEngine)
public:
    static constexpr const char* kSection = "DolbyDigitalEngine";
    static constexpr const char* kBitRateKey = "Bit Rate";
    static constexpr const char* kServiceTypeKey = "Service Type";
    static constexpr const char* kDialogNormKey = "Dialog Normalization";
    // The encoder plug-in's current program number and its program as the host writes it.
    static constexpr const char* kProgramIndexKey = "programIndex";
    static constexpr const char* kProgramKey = "program";
    static constexpr const char* kSaveAsWaveKey = "saveaswave";
    static constexpr const char* kPreviewPortKey = "previewport";
    static constexpr const char* kPreviewName = "previewAC3.sdf";
    // The name the encoder's view and dialog carry.
    static constexpr const char* kEncoderName = "SorvaneDolbyDigitalEncoder";
    // Value tags of the options view: the "Sample Rate" menu (items 32, 44.1 and 48 kHz),
    // the encoder's bit rate (items of AC3Encoder::kBitRates), service type (0-7) and
    // dialog normalization (item n is -1 - n dB), and "Save as Dolby Digital Wave File".
    enum AC3Tag : int32_t {
        kRateMenuTag = 100,
        kBitRateTag = 101,
        kServiceTypeTag = 102,
        kDialogNormTag = 103,
        kSaveAsWaveTag = 9999
    };
    static constexpr int32_t kRates[3] = {32000, 44100, 48000};
    static constexpr const char* kRateTexts[3] = {"32.000 kHz", "44.100 kHz", "48.000 kHz"};
    static constexpr const char* kServiceTypeTexts[8] = {"Main Audio Service: Complete Main",
        "Main Audio Service: Music and Effects", "Associated Service: Visually Impaired",
        "Associated Service: Hearing Impaired", "Associated Service: Dialogue", "Associated Service: Commentary",
        "Associated Service: Emergency", "Associated Service: Voice Over"};

    // The views the user interface makes (a UView the caller owns, none without it), and
    // the runner of PAC3OptionDialog on the encoder's view (true for OK).
    using OptionsViewMaker = CmObject* (*)(DolbyDigitalEngine& engine, bool withIncludeAndImport);
    using EncoderViewMaker = CmObject* (*)(DolbyDigitalEngine& engine);
    using DialogRunner = bool (*)(DolbyDigitalEngine& engine, CmObject* view);
    static void installViews(OptionsViewMaker options, EncoderViewMaker encoder, DialogRunner runner);

    DolbyDigitalEngine();
    DolbyDigitalEngine(const DolbyDigitalEngine& other);
    DolbyDigitalEngine& operator=(const DolbyDigitalEngine&) = delete;
    ~DolbyDigitalEngine() override;
    CmObject* clone() const override { return new DolbyDigitalEngine(*this); }

    // Offered only with the encoder: channels = maxChannels (at most 6), split, 4-byte
    // samples in the host's order; the settings are loaded again onto the encoder.
    bool initDefaults() override;
    // The section's settings; with the encoder the rate goes to it. With a modifier key
    // held at the last keyboard read the encoder's program (bit rate, service type, dialog
    // normalization) is not restored.
    void loadSettings(const char* name = nullptr) override;
    void saveSettings(const char* name = nullptr) override;
    // Also tells the encoder.
    void setSampleRate(int32_t rate) override;
    const FFileType* getFileType() const override;
    // One file at the path (".wav" when saved as Wave; "previewAC3.sdf" in the private
    // temporary folder in preview mode); false with settings the encoder refuses, without
    // the encoder, or when the file cannot be made (getLastError says why).
    bool prepare(const FNPath& path) override;
    // One channel's block (split) or interleaved frames; an empty block writes nothing.
    int32_t encode(int16_t channel, int32_t byteCount, void* data) override;
    bool close(bool commit) override;
    // 407 x 170: the "Sample Rate" frame (tag 100), beside the "Include" frame when asked,
    // and "Save as Dolby Digital Wave File" (tag 9999). Leaves preview mode.
    CmObject* createOptionsView(bool withIncludeAndImport) override;
    // The encoder's view (bit rate, service type, dialog normalization); none without the
    // encoder.
    CmObject* createOptionDialogView() override;
    // The options controls (tags 100-103, 9999), then the Options button (10) runs the
    // option dialog.
    void update(CmObject* sender, int32_t hint) override;
    // The save dialog's Cancel sets cancelled; its OK runs the option dialog.
    bool handleMessage(FMessage* message) override;
    // "Bit Rate" (kbit/s, one of the 19 rates), "Service Type" (0-7), "Dialog
    // Normalization" (-31 to -1 dB) and "Save as Dolby Digital Wave File" (0 or 1).
    bool applySetting(const std::string& name, double value, std::string& error) override;
    // What a control chose (tags of AC3Tag); items out of range change nothing.
    void applyControl(int32_t tag, int32_t value);
    // PAC3OptionDialog on the encoder's view, the Options button disabled while it runs;
    // true for OK, false for Cancel or without a view.
    bool runOptionDialog();
    // Also tells the encoder (its 'OrTi' message).
    void setOriginTime(double seconds) override;
    double getOriginTime() const override { return originTime_; }

    int32_t getBitRate() const { return bitRate_; }
    void setBitRate(int32_t bitsPerSecond) { bitRate_ = bitsPerSecond; }
    int32_t getServiceType() const { return serviceType_; }
    void setServiceType(int32_t type) { serviceType_ = type; }
    int32_t getDialogNormalization() const { return dialogNorm_; }
    void setDialogNormalization(int32_t db) { dialogNorm_ = db; }
    bool isSaveAsWave() const { return saveAsWave_; }
    void setSaveAsWave(bool on) { saveAsWave_ = on; }
    bool isPreviewMode() const { return previewMode_; }
    void setPreviewMode(bool on) { previewMode_ = on; }
    int32_t getPreviewPort() const { return previewPort_; }
    bool isRunning() const { return isOpen(); }
    AC3EncoderUnit* getEncoder() const { return encoder_; }
    // Why the last prepare or encode failed; "" when none did.
    const std::string& getLastError() const { return lastError_; }
    // The items the menus show: the rate's (0 when it has none), the bit rate's, the
    // service type and the dialog normalization's (-1 - item dB).
    int32_t rateMenuItem() const;
    int32_t bitRateItem() const;
    int32_t dialogNormItem() const { return -1 - dialogNorm_; }

    // The path a target is written to: its extension replaced by ".wav" when saved as Wave.
    static std::string targetFor(const std::string& path, bool asWave);
    // The IEC 61937 burst of one AC-3 frame (AC3FileHandler::burst); empty for a frame
    // above 6136 bytes.
    static std::vector<uint8_t> burst(const uint8_t* frame, int32_t bytes);

    static bool startUp();

protected:
    bool prepareFile(AudioFile& file) override;

private:
    // Writes one channel's floats to the file tagged with the channel.
    bool writeChannel(int32_t channel, const float* samples, int32_t count);

    int32_t bitRate_ = 448000;
    int32_t serviceType_ = 0;
    int32_t dialogNorm_ = -31;
    bool saveAsWave_ = false;
    bool previewMode_ = false;
    int32_t previewPort_ = 0;
    double originTime_ = 0.0;
    std::string lastError_;
    AC3EncoderUnit* encoder_ = nullptr; // retained
    std::vector<float> scratch_;
    int32_t sourceSampleSize_ = 4;
    int32_t streamChannels_ = 2;
    int32_t nextChannel_ = 0;
    int32_t blockFrames_ = -1;
};

void registerDolbyDigitalEngineClasses();

} // namespace lumetra
