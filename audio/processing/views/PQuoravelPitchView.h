#pragma once
// The Pitch Shift dialog's face: two pages in a tab view. "Transpose" picks a base key and
// one or (with "Multi Shift") up to 15 voice keys on a keyboard, each refined by a fine
// tune and a volume, names the chord they form and sounds it; "Envelope" draws the
// interval over time as a curve on top of the range's waveform. The page in front is the
// process's page, and "ValueTest" goes to it.

#include <array>
#include <cstdint>
#include <string>

#include "audio/fades/views/MCurveView.h"
#include "foundation/presets/FPresetPointer.h"
#include "ui/controls/UMultiPane.h"
#include "ui/windows/UView.h"

namespace lumetra {

class MInterpolator;
class PAudioClipViewer;
class PChordDetection;
class PGeneratorPlayer;
class PKeyboardView;
class PQuoravelPitchProcess;
class PQuoravelPitchSetup;
class UControl;
class UTextDisplay;
class UValue;

// Bringing a page to front restarts a running preview and makes it the process's page.
class MyMultiPane : public UMultiPane {
    LUMETRA_DECLARE_CLASS(MyMultiPane, UMultiPane)
public:
    MyMultiPane() = default;
    MyMultiPane(const URect& frame, PQuoravelPitchProcess* owner);
    void setActivePane(int32_t index) override;
    PQuoravelPitchProcess* getOwnerProcess() const { return owner_; }
    // Null while the pages are added, so that building the pane changes nothing.
    void setOwnerProcess(PQuoravelPitchProcess* owner) { owner_ = owner; }

private:
    PQuoravelPitchProcess* owner_ = nullptr; // the dialog's work, alive while the pane is
};

// The controls both pages share, by tag; each page adds its own from 20 on.
enum PitchControlTag : int32_t {
    kPitchAlgorithm = 0,
    kPitchTimeCorrection,
    kPitchFormantMode,
    kPitchAccuracy,
    kPitchAccuracySlider,
    kPitchTranspose,
    kPitchFineTune,
    kPitchFineTuneSlider,
    kPitchVolume = 20,
    kPitchVolumeSlider,
    kPitchMultiShift,
    kPitchListen,
    kPitchNote,
    kPitchOctave,
    kPitchReset = 40,
    kPitchCurveKind,
    kPitchRange,
    kPitchTagEnd
};

// What both pages have: the process, the values by tag and the algorithm row.
class PQuoravelPitchPage : public UView {
    LUMETRA_DECLARE_CLASS(PQuoravelPitchPage, UView)
public:
    static constexpr int32_t kWidth = 460;
    static constexpr int32_t kHeight = 338;
    // The "Pitch Shift Mode" frame's top on both pages.
    static constexpr int32_t kModeTop = 236;

    PQuoravelPitchPage() = default;
    PQuoravelPitchPage(const char* name, PQuoravelPitchProcess* process);
    ~PQuoravelPitchPage() override;

    UValue* getValue(int32_t tag) const { return tag >= 0 && tag < kPitchTagEnd ? values_[size_t(tag)] : nullptr; }
    UControl* getControl(int32_t tag) const { return tag >= 0 && tag < kPitchTagEnd ? controls_[size_t(tag)] : nullptr; }
    PQuoravelPitchProcess* getProcess() const { return process_; }
    // A change of one of the page's values: the algorithm row's rules, else the page's own.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "ValueTest": the controls go into the process.
    bool handleMessage(FMessage* message) override;
    virtual void valueTest();

protected:
    // A value of the page other than the algorithm row's changed to v.
    virtual void valueChanged(int32_t, int32_t) {}
    // What the algorithm menu sets the process's preview allowed flag to.
    virtual bool previewAllowed() const { return true; }
    // Makes the value (owned by this page, told to this page under its tag) and its control.
    UValue* addInt(UView* parent, int32_t tag, int32_t min, int32_t max, int32_t value);
    void addBox(UView* parent, int32_t tag, const URect& frame, const char* title, const char* unit, int32_t inset);
    void addSlider(UView* parent, int32_t tag, const URect& frame);
    void addCheck(UView* parent, int32_t tag, const URect& frame, const char* title);
    // The "Pitch Shift Mode" frame: algorithm, time correction, formant mode, accuracy.
    void addModeRow(int32_t top);
    // The algorithm row's rules; true when the tag was one of its controls.
    bool modeChanged(int32_t tag);
    void enableAccuracy();
    void setRestart() const;
    // Sets the value without telling this page.
    void show(int32_t tag, int32_t value);
    bool isShowing() const { return showing_ > 0; }

    PQuoravelPitchProcess* process_ = nullptr; // the dialog's work, alive while the page is
    std::array<UValue*, kPitchTagEnd> values_{};
    std::array<UControl*, kPitchTagEnd> controls_{};
    int32_t showing_ = 0;
};

// "Transpose": the base key, the voice slots and the keyboard.
class PQuoravelPitchView1 : public PQuoravelPitchPage {
    LUMETRA_DECLARE_CLASS(PQuoravelPitchView1, PQuoravelPitchPage)
public:
    static constexpr int32_t kSlots = 15;
    static constexpr int32_t kReach = 16;
    // The keyboard's keys (the sounded notes are 12 above).
    static constexpr int32_t kLowestKey = 24;
    static constexpr int32_t kHighestKey = 95;
    static constexpr int32_t kBaseColour = 12;
    static constexpr int32_t kVoiceColour = 18;
    static constexpr int32_t kRangeColour = 13;
    static constexpr int32_t kKeyMilliseconds = 150;
    static constexpr int32_t kChordMilliseconds = 250;

    struct Slot {
        int32_t key = -1; // -1: unused
        int32_t transpose = 0;
        int32_t fineTune = 0;
        int32_t volume = 100;
    };

    PQuoravelPitchView1() = default;
    explicit PQuoravelPitchView1(PQuoravelPitchProcess* process);
    ~PQuoravelPitchView1() override;

    void valueTest() override;
    void onAttached(UView* parent) override;

    // A click on key k of the keyboard, as the keyboard hands it on.
    void clickKey(int32_t key, bool shift, bool option);
    int32_t getBase() const { return base_; }
    const Slot& getSlot(int32_t index) const { return slots_[size_t(index)]; }
    int32_t getSelected() const { return selected_; }
    int32_t countVoices() const;
    std::string getChordText() const;
    std::string getListenTitle() const;
    PKeyboardView* getKeyboard() const { return keyboard_; }

protected:
    void valueChanged(int32_t tag, int32_t v) override;
    bool previewAllowed() const override { return !multiShift(); }
    // Sounds the keys for the milliseconds (notes key + 12, cents, levels 0..1).
    virtual void sound(const int8_t* keys, const int32_t* cents, const float* levels, int32_t count,
                       int32_t milliseconds);

private:
    bool multiShift() const;
    void setBase(int32_t key);
    void reselect();
    void showSlot(int32_t index);
    void markVoice(int32_t key, bool on);
    void markKeyboard();
    void updateChord();
    void soundKey(int32_t key, int32_t cents, int32_t volume);
    void soundBaseAndVoice(int32_t slot);
    void listen();
    void plainClick(int32_t key, bool sounding);
    void removeVoice(int32_t slot);
    void keyFromTranspose(int32_t value);
    void baseFromMenus();
    void showMenus();

    int32_t base_ = 48;
    std::array<Slot, kSlots> slots_{};
    int32_t selected_ = 0;
    Slot fresh_; // the values of a new voice
    PKeyboardView* keyboard_ = nullptr;
    UTextDisplay* chord_ = nullptr;
    PChordDetection* detector_ = nullptr;
    PGeneratorPlayer* generator_ = nullptr; // made at the first sound
};

class QvCurveEditor;

// "Envelope": the interval over the range as a curve.
class PQuoravelPitchView2 : public PQuoravelPitchPage {
    LUMETRA_DECLARE_CLASS(PQuoravelPitchView2, PQuoravelPitchPage)
public:
    PQuoravelPitchView2() = default;
    explicit PQuoravelPitchView2(PQuoravelPitchProcess* process);
    ~PQuoravelPitchView2() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    void valueTest() override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    // The position line follows a running process.
    bool onIdle() override;

    QvCurveEditor* getEditor() const { return editor_; }
    MInterpolator* getCurve() const;
    // The point whose values the boxes show and edit.
    void selectPoint(int32_t index);
    int32_t getSelectedPoint() const;

protected:
    void valueChanged(int32_t tag, int32_t v) override;

private:
    int32_t range() const;
    void showPoint();
    void movePoint();
    void reset();
    void setKind(int32_t kind);
    void publish();

    FPresetPointer curve_; // the page's own copy, edited, then handed to the process whole
    QvCurveEditor* editor_ = nullptr;
    bool idleRegistered_ = false;
};

// The curve over the range's waveform, with grid lines and the run's position.
class QvCurveEditor : public MCurveEditor {
    LUMETRA_DECLARE_CLASS(QvCurveEditor, MCurveEditor)
public:
    QvCurveEditor() = default;
    QvCurveEditor(const URect& frame, MInterpolator* model, PQuoravelPitchProcess* process);
    ~QvCurveEditor() override;

    void draw(const URect& area) override;
    void onResized(const URect& oldBounds) override;
    void setGridLines(int32_t count);
    int32_t getGridLines() const { return gridLines_; }
    void selectPoint(int32_t index) { dragIndex_ = index; }
    // The run's position over its maximum; a change redraws the editor.
    void setPosition(int64_t position, int64_t maximum);
    PAudioClipViewer* getClipViewer() const { return clip_; }
    // Draws again while the range's waveform could not be drawn yet (its image is being
    // made), up to a number of tries.
    void retryWaveform();

private:
    static constexpr int32_t kWaveformRetries = 200;
    int32_t waveformRetries_ = kWaveformRetries;
    int32_t gridLines_ = 1;
    int64_t position_ = 0;
    int64_t maximum_ = 0;
    PAudioClipViewer* clip_ = nullptr; // sized as the editor, drawn beneath the curve
};

// The dialog's setup view: the pane with both pages.
class PQuoravelPitchView : public UView {
    LUMETRA_DECLARE_CLASS(PQuoravelPitchView, UView)
public:
    PQuoravelPitchView() = default;
    // The setup is the dialog's, alive while the view is.
    PQuoravelPitchView(PQuoravelPitchProcess* process, PQuoravelPitchSetup* setup);
    ~PQuoravelPitchView() override;

    // Every message goes to the page in front.
    bool handleMessage(FMessage* message) override;
    MyMultiPane* getPane() const { return pane_; }
    PQuoravelPitchView1* getTransposePage() const { return transpose_; }
    PQuoravelPitchView2* getEnvelopePage() const { return envelope_; }
    PQuoravelPitchPage* getFrontPage() const;

private:
    static int32_t valueTestOf(void* face);

    PQuoravelPitchSetup* setup_ = nullptr;
    MyMultiPane* pane_ = nullptr;
    PQuoravelPitchView1* transpose_ = nullptr; // retained by the view
    PQuoravelPitchView2* envelope_ = nullptr;  // retained by the view
};

void registerPitchShiftViewClasses();

} // namespace lumetra
