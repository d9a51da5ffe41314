#pragma once
// The controller of one MIDI editor pane, shared by the key and drum editors: the values
// the editor's skin binds (input filters, insert velocity, length snap, quantize menu,
// colour menu, step and MIDI input, lane lock and apply), its messages, the step input's
// hooks, and the controller lanes of its pane — building and removing lanes under the note
// display with their selector columns and separators, and collecting and restoring them
// from the edited part ("CoLa") and from window layouts.

#include <cstdint>

#include "editors/eventframework/MEditUnitController.h"
#include "foundation/containers/CmLinkedList.h"
#include "editors/midi/MMidiInputSwitches.h"
#include "editors/midi/MQuantizeMenu.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"

namespace lumetra {

class CmContainer;
class CmLinkedList;
class GEditUnitController;
class MEditorConstructor;
class MTimeWindowFactory;
class MRoot;
class FAttributes;
class FDefaults;
class MQuantizePresetValue;
class PMidiColorMenu;
class PMidiNoteValue;
class TTimeControl;
class UStringValue;
class UValueProxy;
class FMessage;
class MEvent;
class PMidiControllerView;
class PMidiViewer;
class UScrollView;
class USeparatorView;
class PTimeEditController;
class UValue;
class UView;

class MMidiEditController : public MEditUnitController, public PMidiStepInputClient {
    LUMETRA_DECLARE_CLASS(MMidiEditController, MEditUnitController)
public:
    // What the note display tells the controller around a change of its part.
    static constexpr const char* kStoreLanesMessage = "Store ControllerLanes";
    static constexpr const char* kStoreLanesMark = "Store";
    static constexpr const char* kUpdateLanesMessage = "Update ControllerLanes";
    // The controller's own flags.
    static constexpr uint32_t kLanesRestored = 0x1;
    static constexpr uint32_t kInputStatePending = 0x2;
    // The settings sections and their keys.
    static constexpr const char* kSettingsSection = "MMidiEditController";
    static constexpr const char* kStepInputSection = MMidiInputSwitches::kSection;
    static constexpr const char* kStepInputStatusKey = MMidiInputSwitches::kStepInputStatusKey;
    static constexpr const char* kSelChangerStatusKey = MMidiInputSwitches::kSelChangerStatusKey;
    // The context menu's items.
    static constexpr int32_t kCreateLaneTag = 1001;
    static constexpr int32_t kRemoveLaneTag = 1002;
    // The finest resolution of the pane's time scale.
    static constexpr double kFinestResolution = 0.0004;
    // The pane's geometry.
    static constexpr int32_t kSelectorWidth = 50;
    static constexpr int32_t kLaneMinimum = 42;
    static constexpr int32_t kDisplayMinimum = 84;
    static constexpr int32_t kNoMinimum = -10000;
    static constexpr int32_t kBottomSlack = 10;
    static constexpr int32_t kHalfSeparator = 2;
    // Size modes: the lane view in its scroll view, the selector column, the lane's scroll
    // view and separator, and the note display's scroll view above the first lane.
    static constexpr uint32_t kLaneViewSizeMode = 0xA00;
    static constexpr uint32_t kSelectorSizeMode = 0x900;
    static constexpr uint32_t kLaneSizeMode = 0xD00;
    static constexpr uint32_t kDisplaySizeMode = 0xF00;

    MMidiEditController();
    explicit MMidiEditController(MEditContext* context);
    ~MMidiEditController() override;

    // "Snap State" 1, "PPQ Linear" 1, "Vertical Zoom" 1.0, "Vertical Scroll" 0 where missing.
    static void initSettingsDefaults(FDefaults& section);

    // The skin's values, made on first request; none for other names.
    UValue* getValue(const char* name) override;
    // "midiControls" and "combiPosDisplay"; none for other elements.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // A bottom-following container with the skin's "ControllerLaneControls" at its right.
    virtual UView* createLaneControls(const URect& rect);
    void initTimeScaleResolution();

    // What the step input asks.
    MEditContext* getCurrentContext() override;
    bool getStepPosition(TTime& time) override;
    void setStepPosition(const TTime& time) override;
    void stepInputActivated(bool on) override;

    PMidiStepInput* getStepInput() const { return inputs_.getStepInput(); }
    PMidiSelectionChanger* getSelectionChanger() const { return inputs_.getSelectionChanger(); }
    UValueProxy* getQuantizeProxy() const { return quantize_.getProxy(); }
    UStringValue* getGridText() const { return quantize_.getGridText(); }
    MQuantizePresetValue* getQuantizeValue() const { return quantize_.getValue(); }
    TTimeControl* getPositionDisplay() const { return combiPosDisplay_; }

    // The pane becomes or stops being the active one.
    using MEditUnitController::activate;
    virtual void activate(bool on);
    void setActive(bool active) override { activate(active); }
    bool removeContext(MEditContext* context) override;
    // The lanes into the edited part, the note display's zoom and scroll, the input states.
    void storeSettings();
    void writeUnitSettings() override { storeSettings(); }
    void update(CmObject* sender, int32_t hint) override;
    bool getSettingsName(CmStr& name, int32_t& version) override;

    // What the editor's layout made: the note display, the left column (keyboard or drum
    // list) and the drum editor's bottom-left view (none in the key editor), in the unit's
    // frame. None retained.
    void setLaneHosts(PMidiViewer* display, UView* leftColumn, UView* bottomLeft);
    PMidiViewer* getNoteDisplay() const { return display_; }
    UView* getLeftColumnView() const { return leftColumn_; }
    UView* getBottomLeftView() const { return bottomLeft_; }
    UView* getLaneFrameView() const;
    // The part of the note display's current context; none without one.
    MEvent* getEditedPart() const;

    // "Lock Lanes" and "Apply Lanes" (none: off); retained.
    void setLockLanesValue(UValue* value);
    void setApplyLanesValue(UValue* value);
    bool isLockLanes() const;
    bool isApplyLanes() const;
    uint32_t getLaneFlags() const { return laneFlags_ | (inputs_.isRestorePending() ? kInputStatePending : 0); }
    void setLaneFlags(uint32_t bits, bool on) { laneFlags_ = on ? (laneFlags_ | bits) : (laneFlags_ & ~bits); }

    // Collects the lanes into the list, or without one into a new list stored in the part
    // (unless lockLanes is on and not forced).
    void storeLanes(CmLinkedList* list, bool forced);
    // Lanes at the bottom from the definitions, or one Velocity lane without any.
    void insertLanes(CmLinkedList* definitions);
    // One lane below the pane above; answers its scroll view.
    UScrollView* addLane(const URect& rect, UView* frame, USeparatorView* verticalSeparator, UView* above, bool first,
                         UView* leftColumn, int32_t viewMode, int32_t controller, bool fromDefinition);
    void removeLane(PMidiControllerView* lane);
    // The part's lanes in place of the shown ones.
    virtual void restoreLanes(bool quiet);

    // The scroll view that holds the view; none when it is in none.
    static UScrollView* scrollViewOf(const UView* view);

    // --- What the key and drum editors' units share ------------------------------------------
    // A tool bar "Tools" holding the skin's view of the template; none without it.
    UView* makeToolBar(const URect& rect, const char* templateName);
    // The prefix, then the edited parts' names separated by ", ".
    void titleOfParts(CmStr& text, const char* prefix);
    // Files the editor with the MIDI editor constructor and opens layouts' windows through a
    // window factory of the id, made once for the program and filed again after a reset.
    static void registerEditorUnit(MEditorConstructor* constructor, const char* name, bool makeDefault,
                                   const char* factoryId, MTimeWindowFactory*& factory);
    // A unit of the class over the contexts (the caller holds it).
    template <class Unit>
    static GEditUnitController* unitFor(const CmContainer& contexts);

    // The note display's zoom and scroll and the lanes; 1.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "Store ControllerLanes" before the note display changes its part, "Update
    // ControllerLanes" afterwards, the input toggles and the selection changer, the lane
    // commands and the context menu.
    bool handleMessage(FMessage* message) override;

private:
    void releaseInputObjects();
    int32_t answer(FMessage* message);
    int32_t buildContextMenu(FMessage* message);
    int32_t menuCommand(int32_t tag);
    void beforeOpen();
    void beforeClose();
    MRoot* editedRoot() const;
    PTimeEditController* timeController() const;
    UScrollView* displayScrollView() const;
    UValue* horizontalScroll() const;
    bool deferUpdates();
    void endDeferral(bool wasDeferred);

    PMidiViewer* display_ = nullptr;
    UView* leftColumn_ = nullptr;
    UView* bottomLeft_ = nullptr;
    UValue* lockLanes_ = nullptr;  // retained
    UValue* applyLanes_ = nullptr; // retained
    uint32_t laneFlags_ = 0;
    MMidiInputSwitches inputs_{this, this};
    PMidiColorMenu* colorMenu_ = nullptr;
    TTimeControl* combiPosDisplay_ = nullptr; // the view tree owns it; retained
    MQuantizeMenu quantize_;
    PMidiNoteValue* mouseNoteValue_ = nullptr;
};

template <class Unit>
GEditUnitController* MMidiEditController::unitFor(const CmContainer& contexts)
{
    CmLinkedList list;
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        list.add(contexts.at(i));
    return new Unit(list);
}

void registerMidiEditControllerClasses();

} // namespace lumetra
