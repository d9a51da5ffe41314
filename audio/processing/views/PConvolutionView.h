#pragma once
// PConvolutionView: the "Acoustic Stamp" dialog's window face over its setup: the impulse
// display, the impulse's file (load, channel), the envelope's four values with the two
// length read-outs, the three band sliders, the gain box with its slider, and Reset.
// PClipInterpView: the impulse's waveform with the envelope drawn over it and applied to
// its peaks, scaled by the zoom.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/editing/views/PAudioClipViewer.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PConvolutionSetup;
class PFilePreview;
class UControl;
class ULabel;
class UValue;

class PClipInterpView : public PAudioClipViewer {
    LUMETRA_DECLARE_CLASS(PClipInterpView, PAudioClipViewer)
public:
    // The named colours of the envelope and of the middle lines.
    static constexpr int32_t kEnvelopeColour = 12;
    static constexpr int32_t kLineColour = 0;

    struct Shape {
        double zoom = 1.0;            // percent
        double firstReflection = 100; // percent
        double split = 5;             // percent of the width
        double length = 100;          // percent of the width
        double afterHall = 100;       // percent
        int32_t channelMode = 0;
    };

    PClipInterpView() = default;
    explicit PClipInterpView(const URect& frame);

    // A change redraws the whole view.
    void setShape(const Shape& shape);
    const Shape& getShape() const { return shape_; }
    // The envelope at column x of the view's width: from the first-reflection level to 1.0
    // up to the split, from 1.0 to the after-hall level up to the length, 0 beyond.
    double envelopeAt(int32_t x) const;

    void draw(const URect& area) override;
    // "No Impulse loaded" without a clip; else the envelope outline, the middle lines and
    // the peaks times zoom / 100 and the envelope of the channels shown.
    bool drawWaveform(UDrawDevice& device, const URect& area, int32_t offset) override;

private:
    Shape shape_;
    std::vector<uint8_t> scaled_;
};

class PConvolutionView : public UView {
    LUMETRA_DECLARE_CLASS(PConvolutionView, UView)
public:
    static constexpr int32_t kWidth = 435;
    static constexpr int32_t kHeight = 270;
    // The buttons' tags; the bound controls take tags 0 and up.
    enum : int32_t { kTagLoad = 100, kTagPlay = 101, kTagReset = 109 };

    PConvolutionView() = default;
    // The setup is the dialog's, alive while the view is.
    explicit PConvolutionView(PConvolutionSetup* setup);
    ~PConvolutionView() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "ValueTest": the setup takes the controls into the process.
    bool handleMessage(FMessage* message) override;

    // "Load Impulse": stops a running preview, asks for the file (starting in "Impulse
    // Dir", else the bundle's "impulse" folder) and loads it.
    void chooseImpulse();
    // "Play Impulse": the loaded impulse played (looped) through the file preview player on
    // the master, or stopped when it plays; false when it stopped or nothing is loaded.
    bool playImpulse();
    bool isPlayingImpulse() const;
    void stopImpulse();
    PFilePreview* getPlayer() const { return player_; }

    UValue* getValueOf(const char* control) const;
    UControl* getControlOf(const char* control) const;
    UControl* getButton(int32_t tag) const;
    PClipInterpView* getDisplay() const { return display_; }
    std::string getLabelText(int32_t which) const; // 0 impulse, 1 upper, 2 lower, 3 middle, 4 reverb, 5 first ref.

private:
    struct Bound {
        const char* control = nullptr;
        UValue* value = nullptr;
        UControl* view = nullptr;
        int32_t kind = 0;
    };
    void bind(UView* parent, const char* control, int32_t kind, const URect& frame, const char* title, const char* unit,
              int32_t decimals);
    UControl* button(int32_t tag, const URect& frame, const char* title);
    void showSetup();

    PConvolutionSetup* setup_ = nullptr;
    PClipInterpView* display_ = nullptr;
    PFilePreview* player_ = nullptr;
    std::vector<Bound> bound_;
    std::vector<std::pair<UValue*, UControl*>> buttons_;
    ULabel* labels_[6] = {};
    bool showing_ = false;
};

void registerConvolutionViewClasses();

} // namespace lumetra
