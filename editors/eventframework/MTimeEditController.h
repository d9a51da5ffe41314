#pragma once
// The controller of every window that edits project events along a time axis (the project
// window, the part editors, the multi-part editors). It keeps the union of its edit units'
// contexts (the units own them), follows its project (active or not), holds the play focus
// and "Solo Editor" values, titles multi-part windows and filters the undo history to the
// actions that touch the edited parts.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PZoomMemory.h"

namespace lumetra {

class MEditContext;
class MEditUnitController;
class MLockValue;
class MRoot;

class MTimeEditController : public PTimeEditController, public PProjectRootSource {
    LUMETRA_DECLARE_CLASS(MTimeEditController, PTimeEditController)
public:
    static constexpr int32_t kPlayFocusTag = 1000;
    static constexpr int32_t kSoloTag = 1001;
    // The key of the event attribute that names the node of an event that does not know it.
    static constexpr uint32_t kNodeAttribute = 0x646F4E50; // 'PNod', first character lowest
    static constexpr int32_t kCascadeThreshold = 3;
    static constexpr int32_t kVerticalZoomMargin = 20;

    MTimeEditController();
    ~MTimeEditController() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(MTimeEditController) ? new MTimeEditController(*this) : nullptr;
    }

    // --- Units and contexts ----------------------------------------------------------------
    bool addUnit(GEditUnitController* unit) override;
    bool removeUnit(GEditUnitController* unit) override;
    // Not retained: the units own their contexts. Always true.
    virtual bool addContext(MEditContext* context);
    // False when the context is not listed.
    virtual bool removeContext(MEditContext* context);
    virtual MEditContext* getContext(int32_t index) const;
    int32_t countContexts() const { return int32_t(contexts_.size()); }
    const std::vector<MEditContext*>& getContexts() const { return contexts_; }
    // The first context's root.
    MRoot* getRoot() const override;
    bool hasContextFor(const MEditContext* context) const;
    virtual bool getSelectionRange(TTime& start, TTime& end);
    virtual bool getDataRange(TTime& start, TTime& end);
    // in, less the range start, in out's domain.
    void toRangeTime(const TTime& in, TTime& out);

    // --- Values, titles, settings ------------------------------------------------------------
    UValue* getPlayFocusValue();
    UValue* getSoloValue();
    UValue* getValue(const char* name) override;
    bool getTitle(CmStr& text) override;
    bool getSettingsName(CmStr& name, int32_t& version) override;
    static bool isLinkEditors();
    static bool isDeleteOverlaps();
    // The lock set of the "Standard Lock" preference (all three locks until it is read).
    static int32_t getStandardLock();
    void readSettings(FDefaults& section) override;
    void writeSettings(FDefaults& section) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // --- Project, undo, focus ----------------------------------------------------------------
    GActionProcessorBase* getActionProcessor() override;
    // An own history over the root's that shows only the actions touching the edited nodes.
    void installFilteredUndo();
    // Takes over the processor as the window's own history (instead of the filtered one
    // that opening the window would install).
    void installActionProcessor(GActionProcessorBase* processor);
    // Whether an action's commands touch one of the contexts' nodes or their events' nodes.
    bool touchesContexts(GAction* action) const;
    bool activate(bool active) override;
    void activateWithProject(bool on);
    // Mutes or unmutes the whole parts the unit shows, each as its own command.
    void setPartsMuted(MEditUnitController* unit, bool mute);
    // After context changes: range, zoom fit and the units' views.
    void refreshUnits();
    // The transport position reaches only editors of the active project (and detached ones).
    void setTransportPosition(const TTime& time) override;

    using PTimeEditController::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    int32_t handleOwnerMessage(FMessage* message) override;

    // The base's window content; then the ruler is active unless the editor is detached,
    // and the undo history is filtered to the edited parts.
    UView* createView(const URect& rect) override;
    // The selection info line (a PSelectionInfoView) in the scale's display format,
    // showing "No Object Selected" until a selection is shown.
    UView* createInfoView(const URect& rect) override;
    // The tool bar "Tools" holding the skin's "MultiEditToolbar" view arranged by
    // arrangeToolBar; an empty bar when the skin has none.
    UView* createToolBar(const URect& rect) override;
    // "toolGroup": the units' tools; "standardControls": the place of the standard controls;
    // other names: the first unit's answer.
    UView* createCustomView(UIElement* element, UIDescription* description) override;

    // Arranges the children of the skin's "MultiEditToolbar" view with the scheme's metric s:
    // up to the tool group in place, then to "standardControls" in one row with 3·s gaps,
    // then each further control in a row of its own below (the first beside the row).
    // Answers the bottom the tool bar takes when it grows beyond one row, else the top.
    static int32_t arrangeToolBar(UView* skinView, int32_t s);

    // The start-up: the key commands (once a process, hook "MTimeEditController") and what
    // each program's start files (startProgram).
    static bool startup();
    // Each program's start: the settings' defaults and the editing preferences.
    static bool startProgram();
    static void resetForTesting();

protected:
    // The time edit controller's copy, the same contexts, and the same play-focus and solo
    // values, each retained again (the destructor releases them); the values stay with their
    // owner. The action processor is shared, never the copy's own.
    MTimeEditController(const MTimeEditController& other);

private:
    int32_t answer(FMessage* message);
    int32_t answerAction(FMessage* message, bool query);
    int32_t countEditUnits() const;
    void setEditorSolo(bool on);
    void rootChanged();
    // Tempo and signature changes: the info line, the units, a relayout where the grid
    // moves and the transport cursor; false when neither track changed.
    bool tempoOrSignatureChanged(MRoot* root);
    void setNodeAttribute(MEditContext* context, bool set);

    std::vector<MEditContext*> contexts_; // not retained
    MRoot* root_ = nullptr;               // retained while contexts are listed
    UValue* playFocus_ = nullptr;
    UValue* solo_ = nullptr;
    bool ownProcessor_ = false;
};

void registerTimeEditControllerClass();
void registerTimeEditControllerHook();

} // namespace lumetra
