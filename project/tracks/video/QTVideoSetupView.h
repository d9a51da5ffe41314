#pragma once
// The video player's page of the device setup: the window size, the output the movie plays
// on and the frame offset, stored and taken into use by "Apply".

#include "foundation/text/CmStr.h"
#include "ui/windows/UView.h"

namespace lumetra {

class QTVideoPlayer;
class UOptionMenu;
class URadioGroup;
class UValueBox;

class QTVideoSetupView : public UView {
    LUMETRA_DECLARE_CLASS(QTVideoSetupView, UView)
public:
    static constexpr int32_t kWidth = 250;
    static constexpr int32_t kHeight = 300;
    static constexpr int32_t kSizeTag = 1000;
    static constexpr int32_t kOutputsTag = 3;
    static constexpr int32_t kFormatTag = 4;
    static constexpr int32_t kFrameOffsetTag = 5;
    static constexpr int32_t kFrameOffsetMax = 100;

    QTVideoSetupView() = default;
    // The controls show the "VideoPlayer" settings.
    explicit QTVideoSetupView(QTVideoPlayer* device);

    // A control's value changed: kept, and told to the view's dependents.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "Apply" stores the settings and lets the device play with them.
    bool handleMessage(FMessage* message) override;

    URadioGroup* getSizeGroup() const { return sizes_; }
    UOptionMenu* getOutputsMenu() const { return outputs_; }
    UOptionMenu* getFormatMenu() const { return format_; }
    UValueBox* getFrameOffsetBox() const { return offsetBox_; }
    int32_t getFrameOffset() const { return frameOffset_; }

private:
    void apply();

    QTVideoPlayer* device_ = nullptr; // not owned
    URadioGroup* sizes_ = nullptr;     // lent: the frame holds it
    UOptionMenu* outputs_ = nullptr;
    UOptionMenu* format_ = nullptr;    // none: no output device offers display modes
    UValueBox* offsetBox_ = nullptr;
    int32_t frameOffset_ = 0;
    CmStr output_;
};

void registerVideoSetupViewClasses();

} // namespace lumetra
