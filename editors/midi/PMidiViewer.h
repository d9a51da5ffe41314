#pragma once
// The note display the key and drum editors share: the time grid from the MIDI quantize,
// snapping of times and note lengths to it, acoustic feedback of clicked, moved and
// dragged notes on the track's output, "Pitch Selection", the messages it answers for the
// editor, and the controller lanes that follow it. The pitch axis belongs to the displays
// that derive from it (yToValue, valueToY).

#include <cstdint>
#include <vector>

#include "editors/eventframework/MEventViewer.h"
#include "foundation/presets/FPresetPointer.h"

namespace lumetra {

class CmContainer;
class MMidiNote;
class MMidiQuantize;
class MMidiTrack;
class PMidiColorMenu;
class PMidiControllerView;
class PMidiEvent;
class PMidiLengthSnap;
class PPort;
class PTimeScale;
class TSignatureMap;
class UColor;
class UValue;

// The grid of the MIDI editors in the area: the quantize's positions per bar at a step
// that keeps lines at least 5 pixels apart, or the scale's own grid when the scale is not
// musical or snapping is off. Shared by the note display and its lanes.
void drawMidiGrid(UDrawDevice& port, const URect& area, PTimeScale* scale, bool snapping, MMidiQuantize* quantize,
                  int32_t option);
// The step (a power of two) of a bar's grid indices: the largest count of indices it takes,
// line by line, to get at least kMinGridSpacing pixels on from xs[i]; xs holds the bar's
// grid positions in pixels, ending at the next bar or the area's right edge.
int32_t midiGridStep(const std::vector<int32_t>& xs);

// The length of a drawn or sized note at `start` (the context's local time) by the length
// snap: unchanged without one, or with snapping off and a positive length; by the snap on
// a musical ruler or with a snap of its own setting; else its end on the ruler's grid (the
// next grid position when the nearest would leave no length).
double snapMidiLength(const PMidiLengthSnap* snap, bool snapping, MEditContext* context, PTimeScale* scale, double start,
                      double length);
// On a musical ruler the time snaps to the quantize's grid (true); false on any other ruler.
bool snapByQuantize(TTime& time, PTimeScale* scale, MMidiQuantize* quantize, const MEditContext* context,
                    int32_t direction);

// Edit feedback of the MIDI editors on the context's track output; one note sounds at a
// time, program-wide. On and `whole`: the note plays once (at most 1920 ticks and 5 s). On:
// the note sounds until the next call (a sounding note of the same key goes on unless
// `retrigger`). Off: a sounding note ends. `starter` is whoever sounds it.
void playMidiFeedback(bool on, MMidiNote* note, bool whole, bool retrigger, MEditContext* context, const void* starter);
// Whether the sounding feedback note is the starter's.
bool isMidiFeedbackFrom(const void* starter);
// Tells the other editors that the view's selection changed ("Selection Changed" with the
// view and its contexts, to every window), when the view's window is the active one.
void postSelectionChanged(MTimeView& view);
// Whether one of the contexts edits the part of one of the view's.
bool editsSamePart(const MTimeView& view, const CmContainer& contexts);

class PMidiViewer : public MEventViewer {
    LUMETRA_DECLARE_CLASS(PMidiViewer, MEventViewer)
public:
    // The state word.
    static constexpr uint32_t kPassingSelection = 0x1;
    static constexpr uint32_t kHandlingBroadcast = 0x2;
    static constexpr uint32_t kDragOnGrabbedKey = 0x4;
    static constexpr int32_t kMaxValue = 127;
    static constexpr int32_t kVerticalStep = 12;
    static constexpr int32_t kMinGridSpacing = 5;
    // Whole-note feedback sounds at most this long, in this order.
    static constexpr double kFeedbackMaxTicks = 1920.0;
    static constexpr double kFeedbackMaxSeconds = 5.0;
    // A command-click's chord: searched from this long before the note, notes within the
    // equality distance of its start.
    static constexpr double kChordSearchSeconds = 0.5;
    static constexpr double kChordEqualSeconds = 0.03;
    static constexpr int32_t kDragVelocity = 60;
    static constexpr int32_t kDefaultInsertVelocity = 100;
    static constexpr int32_t kEmptyCentreKey = 63;

    PMidiViewer();
    explicit PMidiViewer(MEditContext* context);
    PMidiViewer(const URect& frame, MEditContext* context, CmObject* model);
    PMidiViewer(const PMidiViewer& other) = delete;
    // A note this display left sounding goes off.
    ~PMidiViewer() override;

    // --- Settings ---------------------------------------------------------------------------
    void setLengthSnap(PMidiLengthSnap* snap);
    PMidiLengthSnap* getLengthSnap() const { return lengthSnap_; }
    void setColorValue(PMidiColorMenu* value);
    PMidiColorMenu* getColorValue() const { return colorValue_; }
    bool hasEventColors() const;
    UColor getEventColor(MEvent* event, MEditContext* context, int32_t maxValue) const;
    MMidiQuantize* getQuantize() const;
    // The quantize that snaps a time at the height y; the editor's unless a display gives
    // rows their own.
    virtual MMidiQuantize* quantizeAt(int32_t) const { return getQuantize(); }
    // The bars of the current part's project (the time scale's without one).
    TSignatureMap* getSignatureMap() const;
    int32_t getMidiChannel() const;
    MMidiTrack* getCurrentTrack() const;
    int32_t getInsertVelocity() const;
    bool isEditFeedbackOn() const;
    uint32_t getState() const { return state_; }

    // --- The pitch axis (the key and drum displays) -----------------------------------------
    virtual bool yToValue(int32_t, int32_t&) const { return false; }
    virtual bool valueToY(int32_t, int32_t&) const { return false; }
    bool yToKey(int32_t y, int32_t& key) const override { return yToValue(y, key); }
    bool keyToY(int32_t key, int32_t& y) const override { return valueToY(key, y); }
    int32_t getMaxKey() const override { return kMaxValue; }
    int32_t getMaxValue() const { return kMaxValue; }
    int32_t getBigStep() const override { return kVerticalStep; }
    int32_t getVerticalStep() const { return kVerticalStep; }
    // The drum display narrows its velocity lanes; the plain display adds nothing.
    virtual MEventFilter* getExtraEventFilter() const { return nullptr; }
    // The key display answers its keyboard column's note.
    virtual CmObject* getPolyPressureNoteSource() const { return nullptr; }

    // Where a note is drawn, a drag's display first: its start (global seconds) and its pitch;
    // false for another event or without a time scale.
    bool displayedNote(MEvent* event, MEditContext* context, const MEventDisplay* display, double& start,
                       int32_t& pitch) const;

    // --- Lanes ------------------------------------------------------------------------------
    void addLane(PMidiControllerView* lane);
    void removeLane(PMidiControllerView* lane);
    const std::vector<PMidiControllerView*>& getLanes() const { return lanes_; }

    // --- Time -------------------------------------------------------------------------------
    bool drawGrid(UDrawDevice& port, const URect& area) override;
    bool snapTime(TTime& time, int32_t y, CmObject* manipulator, int32_t direction) override;
    bool getSnapUnit(TTime& time) const override;
    // Start and length in the current context's local units.
    double snapLength(double start, double length) const;
    double snapLength(double start, double length, int32_t) const override { return snapLength(start, length); }
    // The insert length at a local time (the editor's length snap; a quarter without one).
    double insertLengthAt(double local) const;
    // The display's new height with the scroll position kept and the window's updates
    // deferred meanwhile; `alongside` resizes what goes with it (the keyboard, the list).
    void setContentHeight(int32_t height, void (*alongside)(PMidiViewer&, int32_t));

    // --- Feedback ---------------------------------------------------------------------------
    void playFeedback(bool on, MMidiNote* note, bool whole, bool retrigger);
    void setFeedbackNote(MMidiNote* note);
    MMidiNote* getFeedbackNote() const { return feedbackNote_; }
    // The click of the select tool on the object (none: nothing); always handled. The
    // chord is played with the command modifier.
    bool objectClicked(CmObject* object, bool chord);
    // The process-wide sounding drag feedback: its key, -1 when none sounds.
    static int32_t getSoundingKey();

    // --- Events and messages ----------------------------------------------------------------
    bool acceptsObject(CmObject* drag, CmObject* object) override;
    using MEventViewer::acceptsObject;
    void prepareAccessor(MAccessor* accessor, MEditContext* context) override;
    bool moveVertical(int32_t step, const char* description) override;
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    bool onDragLeave(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    // The y a drag is played at; the mouse's here.
    virtual int32_t dragReferenceY(const UPoint& where, UDragPack*) const { return where.y; }
    void hideSelection(GSelection* selection) override;
    void showSelection(GSelection* selection) override;
    bool handleMessage(FMessage* message) override;
    using MEventViewer::update;
    void update(CmObject* sender, int32_t hint) override;
    // Scrolls so that the notes of every context are in view (key 63 centred without notes).
    virtual void scrollToNotes();
    // Scrolls the view's y into the middle of the visible rectangle (the top stops at 0).
    void scrollToMiddle(int32_t y, const URect& visible);
    // Adds every note of the first context on the first selected note's key to the
    // selection; -1 without an accessor.
    int32_t pitchSelection();

    // The idle pass after a selection change.
    void onDeferredRefresh() override { selectionChanged(); }
    // Tells the other views which parts' selection changed (while the window is active)
    // and shows the selection in the info line; not after answering a broadcast.
    void selectionChanged();
    // Before the current part changes, the lanes are stored; afterwards the controller is
    // asked to rebuild them.
    bool setCurrentContext(MEditContext* context) override;
    // The pitch and the snapped time under the mouse into the editor's read-outs.
    void showMousePosition(const UPoint& where);
    bool onMouseMove(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    void onManipulation(GManipulator* manipulator, const UPoint& where) override;
    // The edit controller's "mouseNoteValue" when the controller is a MIDI editor's.
    UValue* getMouseNoteValue() const;

private:
    // Not an answer: the event viewer base answers the message.
    static constexpr int32_t kPassOn = 0x7fffffff;
    void init();
    int32_t actionAnswer(FMessage* message);
    void redrawVelocityLanes();
    void passSelectionDisplay(GSelection* selection, bool shown);
    MEditContext* firstContext() const;
    void playChord(MMidiNote* clicked, MEditContext& context);

    PMidiLengthSnap* lengthSnap_ = nullptr; // retained
    PMidiColorMenu* colorValue_ = nullptr;  // retained
    FPresetPointer quantize_;
    std::vector<PMidiControllerView*> lanes_; // not owned
    uint32_t state_ = 0;
    MMidiNote* feedbackNote_ = nullptr; // retained
};

void registerMidiViewerClasses();

} // namespace lumetra
