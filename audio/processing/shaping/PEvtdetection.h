#pragma once
// "Detect Silence" finds the stretches of a range that are not silent with a level gate
// (an open and a close threshold, minimum open and closed times, pre- and post-roll) and
// hands them on as region markers in one action: to cut the audio event at them ("Strip
// Silence"), to add them to the clip as regions ("Add as Regions"), or both. Its worker
// writes no audio: the detection only lists regions, and the preview mutes what lies
// outside them.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"

#include <atomic>
#include <string>
#include <vector>

namespace lumetra {

class MRegionMarker;

class PEvtdetection : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PEvtdetection, PAudioProcess)
public:
    // The handler's codes.
    enum : int32_t { kDetect = 1000, kApply = 1002 };
    // The hint of changed() when the detected regions were emptied or found anew.
    static constexpr int32_t kRegionsChanged = 0x5265676E;
    // How long the handler waits for a preview to stop.
    static constexpr int32_t kPreviewWait = 5000;

    // The parameters the worker and the setup use directly.
    struct Parameters {
        int32_t mode = 0;
        int32_t linked = 1;
        int32_t closeThreshold = 75; // linear amplitude x 1000
        int32_t openThreshold = 175;
        int32_t minOpen = 1000; // ms
        int32_t minClose = 100;
        int32_t preRoll = 0;
        int32_t postRoll = 0;
        bool addEvent = true;
        bool addRegion = false;
        std::string regionName;
        int32_t autoNumberStart = 1;
    };

    // The constructor's values, then every entry of the "Detect Silence" section.
    PEvtdetection();
    PEvtdetection(const PEvtdetection& other);
    ~PEvtdetection() override;
    CmObject* clone() const override { return new PEvtdetection(*this); }

    Parameters& parameters() { return parameters_; }
    const Parameters& parameters() const { return parameters_; }
    // 0 while a detection runs, else 1 (a preview).
    bool isComputing() const { return computing_.load(std::memory_order_acquire) == 0; }

    // The detected regions (MRegionMarker, start and length in frames from the range start).
    const CmLinkedList& getRegions() const { return regions_; }
    // "%d Regions Detected" of the last detection ("0  Regions Detected" before one).
    const std::string& getCountText() const { return countText_; }

    // What the result applies to, and the object that receives it as message 2000 (neither
    // retained).
    void setAudioEvent(CmObject* event) { event_ = event; }
    CmObject* getAudioEvent() const { return event_; }
    void setActionReceiver(CmObject* receiver) { receiver_ = receiver; }

    // Stops a preview, takes the setup's values, remembers the settings, then detects
    // (1000) or applies (1002); false when the preview does not stop within 5 s, and the
    // detection's or the apply's answer otherwise.
    bool handle(int32_t code);
    bool detect() { return handle(kDetect); }
    // The apply: false after "No region detected!" without regions or receiver.
    bool canProcess() override { return handle(kApply); }
    // The action's name for the two check boxes.
    static const char* actionName(bool addEvent, bool addRegion);
    // "%s %d" of the name (empty for none) and the number.
    static std::string regionName(const std::string& name, int32_t number);

    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    PAudioWorker* createWorker() override;

    // The process's form, then the eight integers "Mode" to "Post-Roll", the two check
    // boxes (16 bits each), the region name and "Auto Number Start".
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The section's defaults when it is empty ("Mode" 1, unlike the constructor's 0).
    static bool startUp();

    // Used by the worker: the regions found, before their pre- and post-roll.
    void finishRegions(const std::vector<std::pair<int32_t, int32_t>>& found, double rate);
    // Whether frame p (from the range start) lies in a detected region; the search moves
    // forward from the last match (a preview reads the frames in order).
    struct Cursor {
        int32_t matchedEnd = -1;
        int32_t index = 0;
    };
    bool isInRegion(int32_t p, Cursor& cursor) const;

private:
    void loadSettings();
    bool runDetection();
    bool apply();
    void clearRegions();

    Parameters parameters_;
    std::atomic<int32_t> computing_{1};
    CmLinkedList regions_;                           // owned MRegionMarkers
    std::vector<std::pair<int32_t, int32_t>> spans_; // the same as (start, end), for the preview
    std::string countText_;
    CmObject* event_ = nullptr;
    CmObject* receiver_ = nullptr;
};

// The setup's controls: "Open Threshold" and "Close Threshold" in dB (-144 to 0),
// "Linked", "Min. Opening Time" (1 to 60000 ms), "Min. Closing Time" (0 to 60000),
// "Pre-Roll" and "Post-Roll" (0 to 1000), "Add as Regions", "Strip Silence" (one of the
// two stays on), "Auto Number Start" (0 to 10000, enabled with "Add as Regions") and the
// "Detect" button (setting any value presses it).
class PEvtDetectionSetup : public PAudioSetup {
public:
    static constexpr double kMinimumDb = -144.0;
    explicit PEvtDetectionSetup(PEvtdetection* process);
    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override;
    bool isEnabled(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    // Copies every control into the parameters ("Mode" := 0; thresholds as
    // trunc(1000 x gain), the product in single precision).
    int32_t valueTest() override;
    void setRegionName(std::string name) { name_ = std::move(name); }

private:
    PEvtdetection* process_;
    double openDb_, closeDb_;
    bool linked_, addRegion_, addEvent_;
    int32_t minOpen_, minClose_, preRoll_, postRoll_, numberStart_;
    std::string name_;
};

} // namespace lumetra
