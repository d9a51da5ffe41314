#pragma once
// "Project Setup": start, length, frame rate, display format and offset, sample rate,
// record format and file type, stereo pan law. Nothing is stored before OK; OK writes the
// project's setup and the settings that seed new projects, and has the document apply it.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class PArrangement;
class PAudioDevice;
class TTimeValue;
class UOptionMenu;
class UStringListValue;

class PArrangeSetupDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PArrangeSetupDialog, UModalDialog)
public:
    static constexpr int16_t kClassVersion = 0;
    static constexpr int32_t kWidth = 290;
    static constexpr int32_t kHeight = 350;
    static constexpr uint32_t kStyle = kStyleKeepPosition;
    static constexpr int32_t kLabelWidth = 90;
    static constexpr int32_t kFieldWidth = 150;
    static constexpr double kMinimumLength = 15.0;
    // Control tags.
    enum : int32_t {
        kDisplayFormatTag = 1000,
        kFrameRateTag = 1001,
        kSampleRateTag = 1002,
        kRecordFormatTag = 1003,
        kPanLawTag = 1004,
    };

    // The class factory's empty dialog (no document, no window).
    PArrangeSetupDialog() = default;
    // The whole dialog over the document's setup; the caller runs it modally and releases it.
    explicit PArrangeSetupDialog(PArrangement* document);
    ~PArrangeSetupDialog() override;
    PArrangeSetupDialog(const PArrangeSetupDialog&) = delete;
    PArrangeSetupDialog& operator=(const PArrangeSetupDialog&) = delete;
    CmObject* clone() const override { return nullptr; }

    using UModalDialog::update;
    // 1001 re-displays the times; OK (1) applies, Cancel (-1) leaves; the rest waits for OK.
    void update(CmObject* sender, int32_t hint) override;
    // The three times shown in the domain: 10 Samples at the transport's rate, 0 musical,
    // any other that domain.
    void setTimeDomain(int32_t domainId);
    // OK's work without closing.
    void apply();

    bool isCancelled() const { return cancelled_; }
    TTimeValue* getStartValue() const { return startValue_; }
    TTimeValue* getLengthValue() const { return lengthValue_; }
    TTimeValue* getOffsetValue() const { return offsetValue_; }
    UOptionMenu* getRateMenu() const { return rateMenu_; }
    UOptionMenu* getFormatMenu() const { return formatMenu_; }
    UOptionMenu* getFrameRateMenu() const { return frameRateMenu_; }
    UOptionMenu* getDisplayFormatMenu() const { return displayFormatMenu_; }
    UOptionMenu* getPanLawMenu() const { return panLawMenu_; }
    UStringListValue* getFileTypeList() const { return fileTypeList_; }

    // Positions of the pop-ups for stored codes and back.
    static int32_t panLawPosition(int32_t panLaw);
    static int32_t panLawOfPosition(int32_t position);
    static int32_t sampleSizePosition(int32_t sampleSize);
    // "%d.%03d Hz" of the whole rate, in any locale.
    static void formatRate(float rate, char* text, int32_t size);

private:
    static PAudioDevice* findAudioDevice();

    bool cancelled_ = false;
    PArrangement* document_ = nullptr; // not retained
    TTimeValue* startValue_ = nullptr;  // counted
    TTimeValue* lengthValue_ = nullptr; // counted
    TTimeValue* offsetValue_ = nullptr; // its control's
    UOptionMenu* rateMenu_ = nullptr;
    UOptionMenu* formatMenu_ = nullptr;
    UOptionMenu* frameRateMenu_ = nullptr;
    UOptionMenu* displayFormatMenu_ = nullptr;
    UOptionMenu* panLawMenu_ = nullptr;
    UStringListValue* fileTypeList_ = nullptr; // its control's; none without an audio device
    bool formatPicked_ = false;                // the user chose a record format
};

// "Setup" of the project window: refreshes the setup from the transport first
// (captureFromTransport), then runs the dialog. Refused (false) while the transport records.
bool runProjectSetupDialog(PArrangement* document, bool captureFromTransport);

void registerArrangeSetupDialogClasses();

} // namespace lumetra
