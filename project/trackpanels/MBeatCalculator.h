#pragma once
// The beat calculator: a floating panel that computes a tempo from the front
// editor's time selection and the number of beats the user says it spans, or
// takes a tapped tempo, and puts it into the project's tempo track at the
// track's start or at the selection's start.

#include <cstdint>
#include <optional>

#include "ui/controls/UDialog.h"

namespace lumetra {

class MTimeEditController;
class UControl;
class UFloatValue;
class UValue;
class UValueBox;

class MBeatCalculator : public UPanel {
    LUMETRA_DECLARE_CLASS(MBeatCalculator, UPanel)
public:
    static constexpr int32_t kWidth = 330;
    static constexpr int32_t kHeight = 165;
    static constexpr int32_t kCloseTag = 1;
    static constexpr int32_t kBeatsTag = 1000;
    static constexpr int32_t kTapTag = 1001;
    static constexpr int32_t kRefreshTag = 1002;
    static constexpr int32_t kAtTrackStartTag = 1003;
    static constexpr int32_t kAtSelectionTag = 1004;
    static constexpr int32_t kMinBeats = 1;
    static constexpr int32_t kMaxBeats = 5000;
    static constexpr int32_t kInitialBeats = 4;
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 300.0;
    static constexpr float kInitialTempo = 60.0f;
    static constexpr const char* kInvalidSelection =
        "The selection is not valid. Do you want to insert at the tempo track "
        "start?";

    // The panel's controls; their rows as the panel lays them out (h: the
    // scheme's data field height, b: its button height).
    static URect beatsRect(int32_t h);
    static URect tempoRect(int32_t h);
    static URect tapRect(int32_t h, int32_t b);
    static URect refreshRect(int32_t h, int32_t b);
    static URect labelRect(int32_t h, int32_t b);
    static URect atTrackStartRect(int32_t h, int32_t b);
    static URect atSelectionRect(int32_t h, int32_t b);

    // Attached to the desktop; without a controller the front editor's is looked
    // up. The tempo of the current selection is computed at once.
    explicit MBeatCalculator(MTimeEditController* controller = nullptr);
    MBeatCalculator(const MBeatCalculator&) = delete;
    MBeatCalculator& operator=(const MBeatCalculator&) = delete;
    ~MBeatCalculator() override;
    // The controls hold the values: a copy would share them.
    CmObject* clone() const override { return nullptr; }

    using UPanel::update;
    // The controls' changes, by their values' tags.
    void update(CmObject* sender, int32_t hint) override;

    // The open calculator, if any.
    static MBeatCalculator* findOpen();
    // The "Beat Calculator" command: the open one to the front, else a new one
    // shown.
    static MBeatCalculator* open();

    // 60 / (duration / beats) of the controller's selection, when it lies in 1 to
    // 300.
    std::optional<double> tempoFromSelection();
    static std::optional<double> tempoFor(double seconds, int32_t beats);
    // The front document window's editor, or none.
    static MTimeEditController* findController();
    // Whether some document window is still owned by the controller.
    static bool isAlive(const MTimeEditController* controller);

    MTimeEditController* getController() const { return controller_; }
    UValueBox* getBeatsBox() const { return beatsBox_; }
    UValue* getBeatsValue() const;
    UFloatValue* getTempoValue() const { return tempo_; }
    UControl* getAtTrackStartButton() const { return atTrackStart_; }
    UControl* getAtSelectionButton() const { return atSelection_; }
    UControl* getTapButton() const { return tap_; }
    UControl* getRefreshButton() const { return refresh_; }

    // Runs the tap dialog; a test replaces the run (the dialog is made and
    // released by the calculator either way).
    using TapRunner = void (*)(UModalDialog* dialog);
    static void setTapRunner(TapRunner runner);

private:
    UControl* makeButton(const URect& at, const char* title, int32_t tag);
    void recompute(bool findAgain);
    void enableTempo(bool on);
    void runTapDialog();
    void insertTempo(bool atSelection);

    MTimeEditController* controller_ = nullptr; // not retained
    UValueBox* beatsBox_ = nullptr;             // held by the view tree
    UFloatValue* tempo_ = nullptr;              // held by its display
    UControl* atTrackStart_ = nullptr;
    UControl* atSelection_ = nullptr;
    UControl* tap_ = nullptr;
    UControl* refresh_ = nullptr;
};

} // namespace lumetra
