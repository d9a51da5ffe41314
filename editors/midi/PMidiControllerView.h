#pragma once
// A controller lane under the note display: one kind of MIDI data of the edited parts as
// bars on the note display's time axis (velocities, pitch bend, aftertouch, poly
// pressure, program changes, system exclusive or one controller). It shares the note
// display's contexts, grid and snapping, and a velocity lane its selection.

#include <cstdint>
#include <memory>
#include <vector>

#include "editors/eventframework/MEventViewer.h"

namespace lumetra {

class CmContainer;
class GAction;
class MEventClassFilter;
class MMidiEvent;
class PMidiViewer;
class PSysexChunk;
class UIntValue;

class PMidiControllerView : public MEventViewer {
    LUMETRA_DECLARE_CLASS(PMidiControllerView, MEventViewer)
public:
    enum Kind : int16_t {
        kVelocity = 0,
        kPitchBend = 1,
        kAfterTouch = 2,
        kPolyPressure = 3,
        kProgramChange = 4,
        kSysex = 5,
        kController = 6,
    };
    // The state word: a selection show/hide is being passed on to the owner.
    static constexpr int16_t kPassing = 0x1;
    static constexpr int32_t kBandMargin = 2;
    static constexpr int32_t kVelocityWidth = 4;
    static constexpr int32_t kSysexWidth = 20;
    static constexpr int32_t kPastVisibleRight = 5;
    static constexpr int32_t kMaxSysexBytes = 20;
    static constexpr int32_t kPanController = 10;
    static constexpr double kPitchBendCentre = 8191.5;
    static constexpr double kPanCentre = 63.5;
    // Scheme colours.
    static constexpr int32_t kSysexFlagColor = 24, kSysexSelectedOutline = 12, kPlainPen = 0;
    static constexpr int32_t kSelectedPen = 10, kUnselectedPen = 11;

    // The registered factory: a lane without an owner.
    PMidiControllerView();
    explicit PMidiControllerView(PMidiViewer* owner);
    PMidiControllerView(const PMidiControllerView&) = delete;
    ~PMidiControllerView() override;

    // The owner's destructor: the lane stays, without one.
    void ownerGone(PMidiViewer* owner);
    PMidiViewer* getOwner() const { return owner_; }

    void setLaneKind(int32_t kind, int32_t number);
    int32_t getLaneKind() const { return kind_; }
    int32_t getNumber() const { return number_; }
    int16_t getState() const { return state_; }
    void setValueDisplay(UIntValue* value);
    UIntValue* getValueDisplay() const { return valueDisplay_; }
    MEventClassFilter* getEventFilter() const { return filter_.get(); }

    // --- Values -----------------------------------------------------------------------------
    bool isCentred() const;
    bool isSwitch() const;
    int32_t getMaxValue() const;
    // The value at a y of the band 2 .. h - 2 (limited to it); 0 in a lane without a band.
    int32_t valueAtY(int32_t y) const;
    int32_t yOfValue(int32_t value) const;
    // The value as the user reads it: pitch bend and pan relative to their centre.
    int32_t displayValue(int32_t value) const;

    // --- Events -----------------------------------------------------------------------------
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    bool drawGrid(UDrawDevice& port, const URect& area) override;
    // The lane snaps, and draws its grid, as its note display does.
    bool isSnapOn() const override;
    bool snapTime(TTime& time, int32_t y, CmObject* manipulator, int32_t direction) override;
    GSelection* getSelection() override;
    void showSelection(GSelection* selection) override;
    void hideSelection(GSelection* selection) override;
    void prepareAccessor(MAccessor* accessor, MEditContext* context) override;
    bool attachContext(MEditContext* context);
    bool acceptsObject(CmObject* drag, CmObject* object) override;
    using MEventViewer::acceptsObject;
    // The lane's decision on pasted or dropped events: false and nothing in the target
    // when the default conversion is to run, true when every source event became a new
    // event of the lane's kind in the target (one reference each for the target).
    enum class Transfer { kRefused, kDefault, kConverted };
    Transfer convertTransfer(const CmContainer& source, CmContainer& target);
    // Whether a press with the tool draws here (the draw, stroke and lane-mode curve tools).
    bool drawsWithTool(const GTool* tool) const;
    // The stroke tool drags directly on the lane; other tools find what the base finds.
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;
    // A new event of the lane's kind at the local time (one reference for the caller), or
    // none for velocity lanes.
    MMidiEvent* createEvent(double time, int32_t value) const;
    void showMousePosition(const UPoint& where);
    bool onMouseMove(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    // While a curve is drawn the read-outs follow it; then the time view's handling.
    void onManipulation(GManipulator* manipulator, const UPoint& where) override;
    void onResized(const URect& oldBounds) override;
    bool handleMessage(FMessage* message) override;
    using MEventViewer::update;
    void update(CmObject* sender, int32_t hint) override;

    // --- Editing with the mouse (PMidiControllerEditing.cpp) ------------------------------
    // Events starting this close (local units) count as starting at the same time.
    static constexpr double kSameStart = 0.000001;
    // A stroke segment wider than this many pixels follows the line between its ends.
    static constexpr int32_t kLineWidth = 2;
    // A velocity stroke follows a line once the mouse moved this far sideways.
    static constexpr int32_t kVelocityLineWidth = 3;
    // Phases: 1 the press, 2 a drag, anything else the release. The draw, stroke and lane
    // curve tools draw velocities in a velocity lane and values in the others; false for
    // any other tool, or without one.
    bool toolEvent(GTool* tool, int32_t phase, const UPoint& point);
    // The direct drags of the drawing tools reach toolEvent.
    void manipulate(GManipulator* manipulator, const UPoint& point) override;
    // False when no event iterator can be opened on the current part.
    bool drawControllerStroke(const UPoint& point, int32_t phase);
    bool drawVelocityStroke(const UPoint& point, int32_t phase);
    // The notes of one start pixel column: without a start note the column under or just
    // left of the point, else the next column after (or before) the start note's. In a
    // chord with selected notes only those are listed. True when a column was found.
    bool collectNoteColumn(const UPoint& point, std::vector<MMidiEvent*>& list, MMidiEvent* startNote,
                           bool backwards);
    // The action "Edit"/"CurveManipulation": -1 without a time curve manipulator or an
    // event iterator, else 1.
    int32_t applyCurve(GAction* action);

    // The sysex editor, run modally on the event's bytes: the changed bytes (one reference
    // for the caller), or none when nothing changed. None installed: "Open" changes nothing.
    using SysexOpener = PSysexChunk* (*)(MMidiEvent* event, MEditContext* context);
    static void setSysexOpener(SysexOpener opener);

private:
    static constexpr int32_t kPassOn = 0x7fffffff;
    int32_t actionAnswer(FMessage* message);
    double centre() const;
    int32_t band() const { return getHeight() - 2 * kBandMargin; }

    UIntValue* valueDisplay_ = nullptr; // retained
    PMidiViewer* owner_ = nullptr;      // retained
    int16_t kind_ = kVelocity;
    int16_t number_ = 0;
    int16_t state_ = 0;
    std::unique_ptr<MEventClassFilter> filter_;
};

void registerMidiControllerViewClasses();

} // namespace lumetra
