#pragma once
// Manipulators: one mouse drag in a viewer, from the press to the release. A tool makes
// one for the view and the press point; the viewer tracks it and has the result applied.
// Hooks watch the steps (state 1 first, 2 during, 3 last); the text feedback hook shows a
// label beside the mouse. This family holds the base, the hooks, the null manipulator
// (a click answered without a drag), the direct manipulator (the viewer moves an object
// with the mouse), the rubber-band selection and the line.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "persistence/attributes/FAttributeList.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class GManipulator;
class GViewer;
class URubberBand;

// Carries out a tracked manipulation in place of the viewer and the tool.
class GManipulationHandler {
public:
    virtual ~GManipulationHandler() = default;
    virtual bool apply(GManipulator* manipulator) = 0;
};

// A handler that names its one operation applyManipulation: an event image that turns the
// drags it started into its own commands.
class GManipulationApplier : public GManipulationHandler {
public:
    virtual bool applyManipulation(GManipulator* manipulator) = 0;
    bool apply(GManipulator* manipulator) final { return applyManipulation(manipulator); }
};

class GManipulationHook : public CmObject {
    LUMETRA_DECLARE_CLASS(GManipulationHook, CmObject)
public:
    GManipulationHook() = default;
    CmObject* clone() const override { return new GManipulationHook(*this); }
    virtual void onStep(GManipulator* manipulator, const UPoint& point);
};

// The text of the feedback label for a point of a view.
class GFeedbackTextProvider {
public:
    virtual ~GFeedbackTextProvider() = default;
    virtual bool getText(GViewer* view, const UPoint& point, CmStr& text) = 0;
};

class GStringFeedbackManipHook : public GManipulationHook {
    LUMETRA_DECLARE_CLASS(GStringFeedbackManipHook, GManipulationHook)
public:
    static constexpr int32_t kOffsetX = 15;
    static constexpr int32_t kOffsetY = 2;
    static constexpr int32_t kMargin = 5;
    static constexpr int32_t kFont = 5;

    // Takes the provider (null shows nothing); clones share it, the last one deletes it.
    explicit GStringFeedbackManipHook(GFeedbackTextProvider* provider);
    CmObject* clone() const override { return new GStringFeedbackManipHook(*this); }
    void onStep(GManipulator* manipulator, const UPoint& point) override;
    // Where the label is drawn now, in window coordinates; empty when none is shown.
    const URect& getLabelRect() const { return label_; }
    GFeedbackTextProvider* getProvider() const { return provider_.get(); }

private:
    std::shared_ptr<GFeedbackTextProvider> provider_;
    URect label_;
};

class GManipulator : public FShared {
    LUMETRA_DECLARE_CLASS(GManipulator, FShared)
public:
    enum State : int32_t { kStarting = 1, kDragging = 2, kEnding = 3 };
    // The viewer brackets the tracking for the editor.
    static constexpr uint16_t kBracketed = 0x1;

    // No view, handler or context; state 0.
    GManipulator();
    // State 1, bracketed, no hooks, no handler; the context is the creator's word.
    GManipulator(GViewer* view, const UPoint& point, uintptr_t context);
    GManipulator(const GManipulator& other);
    GManipulator& operator=(const GManipulator&) = delete;
    // Deletes the hooks.
    ~GManipulator() override;
    CmObject* clone() const override { return new GManipulator(*this); }

    // The tracking loop; the base is done at once.
    virtual bool track() { return true; }
    // The handler's answer; false without one.
    virtual bool apply();
    virtual GViewer* getView() const { return view_; }
    virtual void setView(GViewer* view) { view_ = view; }
    void addView(GViewer* view) { setView(view); }

    FAttributeList& getAttributes() { return attributes_; }
    GManipulationHandler* getHandler() const { return handler_; }
    // Not owned.
    void setHandler(GManipulationHandler* handler) { handler_ = handler; }
    uintptr_t getContext() const { return context_; }
    const UPoint& getStartPoint() const { return start_; }
    int32_t getState() const { return state_; }
    void setState(int32_t state) { state_ = state; }
    uint16_t getOptions() const { return options_; }
    void setOptions(uint16_t options) { options_ = options; }

    // Owned from then on.
    void addHook(GManipulationHook* hook);
    int32_t countHooks() const { return int32_t(hooks_.size()); }
    GManipulationHook* getHook(int32_t index) const;
    // Sets the state; tells the view when asked, then every hook in order.
    void update(const UPoint& point, int32_t state, bool tellView);
    void step(const UPoint& point, int32_t state, bool tellView) { update(point, state, tellView); }
    // Tells only the text feedback hooks, in state 2 (show) or 3 (remove), and puts the
    // state back: around scrolling, so that no label moves with the content.
    void updateFeedback(bool show, const UPoint& point);

protected:
    // The mouse in the view's local coordinates and whether a button is still down (and
    // the update pass lets the loop go on).
    bool nextPass(UPoint& mouse) const;

private:
    FAttributeList attributes_;
    GViewer* view_ = nullptr;
    GManipulationHandler* handler_ = nullptr;
    uintptr_t context_ = 0;
    UPoint start_;
    std::vector<GManipulationHook*> hooks_;
    int32_t state_ = 0;
    uint16_t options_ = 0;
};

class GNullManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(GNullManipulator, GManipulator)
public:
    // No view, not bracketed; apply answers the answer.
    explicit GNullManipulator(bool answer);
    CmObject* clone() const override { return new GNullManipulator(*this); }
    bool apply() override { return getState() != 0; }
};

class GDirectManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(GDirectManipulator, GManipulator)
public:
    static constexpr uint32_t kAutoScroll = 1;
    static constexpr uint32_t kFreeVertical = 2;
    static constexpr uint32_t kFreeHorizontal = 4;
    static constexpr uint32_t kSnap = 8;
    static constexpr uint32_t kAxisLock = 16;

    GDirectManipulator(GViewer* view, const UPoint& point, uint32_t flags, CmObject* item);
    CmObject* clone() const override { return new GDirectManipulator(*this); }
    bool track() override;

    CmObject* getItem() const { return item_; }
    uint32_t getFlags() const { return flags_; }
    const UPoint& getOffset() const { return offset_; }
    void setOffset(const UPoint& offset) { offset_ = offset; }

private:
    CmObject* item_;
    uint32_t flags_;
    UPoint offset_;
};

class GSelectManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(GSelectManipulator, GManipulator)
public:
    static constexpr int16_t kBandFlags = int16_t(0x8028);

    // The context is the viewer's selection.
    GSelectManipulator(GViewer* view, const UPoint& point, uintptr_t context);
    GSelectManipulator(const GSelectManipulator& other);
    ~GSelectManipulator() override;
    CmObject* clone() const override { return new GSelectManipulator(*this); }
    bool track() override;
    bool apply() override;
    virtual void getRect(URect& rect) const;

private:
    URubberBand* band_ = nullptr;
};

class GLineManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(GLineManipulator, GManipulator)
public:
    GLineManipulator(GViewer* view, const UPoint& point);
    CmObject* clone() const override { return new GLineManipulator(*this); }
    bool track() override;
    bool apply() override;

    // The end with the smaller x (the press point when both are equal), and the other.
    UPoint getStart() const;
    UPoint getEnd() const;
    const UPoint& getOffset() const { return offset_; }
    void setOffset(const UPoint& offset) { offset_ = offset; }
    const URect& getLimit() const { return limit_; }
    void setLimit(const URect& limit) { limit_ = limit; }

private:
    UPoint end_;
    UPoint offset_;
    URect limit_;
};

// Offers the action to the receiver as message 2000 ("Action") straight through its
// handleMessage; answers the receiver's answer.
int32_t sendActionToView(CmObject* receiver, CmObject* action);

} // namespace lumetra
