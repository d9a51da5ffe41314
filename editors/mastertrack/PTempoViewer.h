#pragma once
// The tempo curve of the master track editor: every tempo event is a handle at (time, BPM),
// joined to the next by a jump or a ramp, over a horizontal tempo grid. It shows the tempo
// under the mouse, inserts events with the Option-clicked select tool, sets the tempo and
// the kind of the selected events from the editor's values, and edits the fixed tempo
// while the tempo track is switched off.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "editors/eventframework/MEventViewer.h"

namespace lumetra {

class MRoot;
class MTempoEvent;
class MTempoTrackEvent;
class MTempoTrackNode;
class PTempoScaleView;
class UFloatValue;
class UIntValue;
class UStringListValue;

class PTempoViewer : public MEventViewer {
    LUMETRA_DECLARE_CLASS(PTempoViewer, MEventViewer)
public:
    static constexpr int32_t kTopTempo = 300;
    static constexpr int32_t kHandle = 4;
    static constexpr int32_t kCurveReach = 5;
    static constexpr int32_t kNewTempoKindTag = 100;
    static constexpr int32_t kTempoTag = 101;
    static constexpr int32_t kTempoKindTag = 102;
    static constexpr uint32_t kViewerFlags = 0x1003;
    static constexpr uint32_t kViewerOptions = 0x404;
    static constexpr int32_t kOffColor = 5;
    static constexpr int32_t kJumpColor = 18;
    static constexpr int32_t kRampColor = 17;
    static constexpr int32_t kHandleColor = 20;
    static constexpr int32_t kFixedTempoColor = 0;
    static constexpr int32_t kGridColor = 7;
    static constexpr int32_t kFineGridColor = 5;
    static constexpr int32_t kDefaultGridStep = 10;
    // Drawn events lie at least this far apart; smaller moves replace the last one.
    static constexpr int32_t kDrawSpacing = 8;
    static constexpr uint32_t kDrawManipulatorFlags = 9;

    PTempoViewer();
    PTempoViewer(const URect& frame, MEditContext* context);
    PTempoViewer& operator=(const PTempoViewer&) = delete;
    ~PTempoViewer() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTempoViewer) ? new PTempoViewer(*this) : nullptr;
    }

    // The row of a tempo in a content height (300 BPM at the top), and the tempo at a row
    // rounded to the step the height allows; never below 1 BPM, and 1 BPM for a height of 0.
    static int32_t tempoToRow(double bpm, int32_t height);
    static double tempoAtRow(int32_t y, int32_t height);
    double tempoAtRow(int32_t y) const;

    using MEventViewer::update;
    void update(CmObject* sender, int32_t hint) override;
    bool onMouseMove(const UPoint& where) override;
    // While resize-notify is on, a new scroll view height lays the curve out again.
    void onResized(const URect& oldBounds) override;
    bool onMouseLeave(const UPoint& where) override;
    void setController(GEditUnitController* unit) override;
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;
    void clickToLocate(GManipulator* manipulator, const UPoint& where) override;
    // One step of a drawing gesture of the draw tool, or of setting the fixed tempo.
    void manipulate(GManipulator* manipulator, const UPoint& point) override;
    bool snapPoint(UPoint& point, CmObject* source) override;
    bool snapTime(TTime& time, int32_t y, CmObject* object, int32_t direction) override;
    bool drawGrid(UDrawDevice& port, const URect& area) override;
    void drawBackdropHook(UDrawDevice& port, const URect& area) override;
    void drawEvents(UDrawDevice& port, const URect& area) override;
    void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    bool yToKey(int32_t y, int32_t& key) const override;
    bool keyToY(int32_t key, int32_t& y) const override;

    // "%s / %.2lf bpm" after the base's text; false when the base has none.
    bool getTempoDragText(const UPoint& where, UDragPack* drag, CmStr& text);
    // A drag over the curve shows the tempo too.
    bool getDropText(const UPoint& where, CmObject* drag, CmStr& text) override;
    // The centre of the 8-by-8 handle.
    static UPoint getTempoSnapOffset() { return UPoint(kHandle, kHandle); }
    // A drag measures from the event's own column (the handle's centre), not from the
    // handle's left edge: the event's own tempo change lies between the two.
    bool getSnapOffset(const UPoint& where, UDragPack* drag, UPoint& offset) override;

    MTempoTrackEvent* getTempoTrack() const;
    MTempoTrackNode* getDataNode() const;
    MRoot* getRoot() const;
    void setTempoScale(PTempoScaleView* scale) { tempoScale_ = scale; }
    PTempoScaleView* getTempoScale() const { return tempoScale_; }
    // The tempo events in position order (not retained).
    void tempoEvents(std::vector<MTempoEvent*>& list) const;
    // The column of a tick position, and the rounded ticks of a column.
    int32_t tickToPixel(double ticks) const;
    double pixelToTicks(int32_t x) const;
    // The bar start of the signature track nearest the ticks; half a bar or more goes up.
    double nearestBarStart(double ticks) const;
    // The selected tempo events, latest first, when they form a run of consecutive events
    // ending at the latest; empty otherwise.
    void selectedRun(std::vector<MTempoEvent*>& run);
    // tempo and tempoKind enabled and showing what the selection (or the fixed tempo) says.
    void refreshValues();
    // Inserts a tempo event at the point as "Insert Tempo"; an event at that tick is replaced
    // when it can be removed, and the first event is never doubled. True when one went in.
    bool insertTempoAt(const UPoint& point);
    // The content height follows the vertical zoom; the ruler keeps the same height.
    void relayout(double zoom);
    static void resizeKeepingTop(UView* view, int32_t height);

protected:
    // The event viewer's copy, then the same four values and tempo track, each retained again
    // (the destructor releases them), and the same tempo scale. The values stay with their owner.
    PTempoViewer(const PTempoViewer& other);

private:
    void init(MEditContext* context);
    void bindValues(GEditUnitController* unit);
    void updateMouseTempo(const UPoint& where);
    void setKinds(int32_t kind);
    void drawStep(const UPoint& point, bool moved);
    // Deselects and removes the event as part of the drawing's macro.
    void removeDrawn(MTempoEvent* event);
    double pointTicks(const UPoint& point);
    bool isOff() const;
    const UColor& selectionColorIfShown(bool& shown);

    UIntValue* mouseBPM_ = nullptr;
    UStringListValue* tempoKind_ = nullptr;
    UStringListValue* newTempoKind_ = nullptr;
    UFloatValue* tempo_ = nullptr;
    PTempoScaleView* tempoScale_ = nullptr; // not retained: a sibling in the same frame
    MTempoTrackEvent* track_ = nullptr;     // retained
    bool refreshing_ = false;
};

void registerTempoViewerClasses();

} // namespace lumetra
