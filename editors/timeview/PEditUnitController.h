#pragma once
// One edit unit of a time-based editor: one pane, shown as one edit lane when the editor
// has several. It tells the time edit controller its lane height, control columns, time
// range and the views it contributes, and hands the controller's cursors and time scale to
// the time views it owns. The time edit frame is a unit's frame view in such an editor: it
// reports a changed width of the lane's scroll view to the controller.

#include <cstdint>

#include "framework/editors/GEditUnitController.h"

namespace lumetra {

class GToolGroup;
class PLaneControlView;
class PTimeEditController;
class TTime;

class PEditUnitController : public GEditUnitController {
    LUMETRA_DECLARE_CLASS(PEditUnitController, GEditUnitController)
public:
    // Option bits.
    static constexpr uint32_t kAllowsBarsBeatsRuler = 0x1;
    // As the only unit of its editor, the unit shows the ruler and the bottom bar.
    static constexpr uint32_t kStandardLayout = 0x2;
    // The answer of every unit to "Editor Broadcast": handled, keep offering it.
    static constexpr int32_t kBroadcastAnswer = 2;

    PEditUnitController() = default;
    PEditUnitController(const PEditUnitController& other);
    PEditUnitController& operator=(const PEditUnitController&) = delete;
    ~PEditUnitController() override;
    CmObject* clone() const override { return new PEditUnitController(*this); }

    virtual UView* createLaneContent(const URect&, int32_t /*leftInset*/, int32_t /*width*/) { return nullptr; }
    virtual UView* createTopLeftView(const URect&) { return nullptr; }
    virtual UView* createBottomLeftView(const URect&) { return nullptr; }
    virtual UView* createTopRightView(const URect&) { return nullptr; }
    virtual UView* createBottomRightView(const URect&) { return nullptr; }
    // May set alwaysShown to keep the overview regardless of "Show Overview".
    virtual UView* createOverview(const URect&, bool& /*alwaysShown*/, int32_t /*width*/) { return nullptr; }
    virtual int32_t getLeftInset() { return 0; }
    virtual int32_t getRightInset() { return 0; }
    virtual int32_t getLaneProperty() { return 100; }
    // Moves the views beside the lane's scroll view by the inset changes.
    virtual void applyInsets(int32_t dLeft, int32_t dRight);
    virtual UView* createLaneHeader(const URect& rect);
    virtual void readUnitSettings() {}
    virtual void writeUnitSettings() {}
    virtual void getStart(TTime& time);
    virtual void getEnd(TTime& time);
    // The unit's tools into the editor's tool group; a unit without tools of its own adds
    // none.
    virtual void addTools(GToolGroup* /*group*/) {}
    // A tool bar across the top of rect holding the skin template built with this unit as
    // its client; none when the skin has no such template.
    UView* createSkinToolBar(const char* templateName, const URect& rect);

    uint32_t getOptions() const { return options_; }
    void setOptions(uint32_t options) { options_ = options; }
    bool hasOption(uint32_t bit) const { return (options_ & bit) != 0; }
    // The lane header (not retained: the lane frame holds it).
    PLaneControlView* getLaneHeader() const { return laneHeader_; }
    void setLaneHeader(PLaneControlView* header) { laneHeader_ = header; }
    PTimeEditController* getTimeEditController() const;

    // The controller's cursors, over the unit's time views.
    void showInsertCursor(bool on);
    void moveInsertCursor(int32_t pixel, bool redraw);
    void moveTransportCursor(int32_t pixel, bool redraw);
    void placeCursors(bool redraw);

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void setActive(bool active) override;
    void addSubController(GViewer* viewer) override;

private:
    template <class F>
    void forEachTimeView(F&& f);

    uint32_t options_ = 0;
    PLaneControlView* laneHeader_ = nullptr;
};

class PTimeEditFrame : public GEditFrame {
    LUMETRA_DECLARE_CLASS(PTimeEditFrame, GEditFrame)
public:
    PTimeEditFrame() = default;
    PTimeEditFrame(const URect& frame, GEditUnitController* unit) : GEditFrame(frame, unit) {}

    void onResized(const URect& oldBounds) override { GEditFrame::onResized(oldBounds); }
    void setChildFrame(UView* child, const URect& frame, bool invalidate) override;
};

void registerEditUnitClasses();

} // namespace lumetra
