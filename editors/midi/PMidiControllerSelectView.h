#pragma once
// The narrow column at a controller lane's left: a pop-up menu that chooses what the lane
// shows (the six kinds and the controllers of the program-wide controller menu), the
// controller number, a read-out of the value under the mouse and, for poly-pressure lanes,
// a note field with a menu of the notes that carry poly pressure. Items whose data is in
// the edited parts are marked. The last item opens the controller menu setup.

#include <cstdint>
#include <vector>

#include "foundation/containers/CmBitSet.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UView.h"

namespace lumetra {

class FMessage;
class PMidiControllerView;
class PMidiNoteValue;
class PMidiSetup;
class UIntValue;
class ULabel;
class UPolyPressOptionMenu;
class UStringListValue;
class UTextDisplay;
class UValue;
class UValueBox;

class PMidiControllerSelectView : public UView {
    LUMETRA_DECLARE_CLASS(PMidiControllerSelectView, UView)
public:
    static constexpr int32_t kMenuTag = 100;
    static constexpr int32_t kNoteTag = 101;
    static constexpr int32_t kKindItems = 6;
    static constexpr int32_t kRowHeight = 15;
    static constexpr int32_t kNoteMenuWidth = 15;
    static constexpr int32_t kDefaultNote = 60;
    static constexpr uint32_t kMenuStyle = 0x2001;
    static constexpr uint32_t kReadoutStyle = 1;
    static constexpr uint32_t kNoteBoxStyle = 0x1001;
    static constexpr uint32_t kNoteMenuStyle = 0x4001;
    static constexpr const char* kSetupChangedMessage = "ControllersSetup Changed";

    // The registered factory: a column without a lane.
    PMidiControllerSelectView();
    PMidiControllerSelectView(const URect& frame, PMidiControllerView* lane, int32_t kind, int32_t number);
    PMidiControllerSelectView(const PMidiControllerSelectView&) = delete;
    ~PMidiControllerSelectView() override;
    CmObject* clone() const override { return nullptr; }

    // The item of the kind chosen as a user would choose it (kind 6: item 0 when the
    // controller is not listed).
    void selectKind(int32_t kind, int32_t number);
    // Kinds 0..5 their item; kind 6 the controller's item, -1 when it is not listed.
    int32_t menuIndexFor(int32_t kind, int32_t number) const;
    // The menu shows the lane's item, without telling anyone; an unlisted controller item 6.
    void showLaneItem(UValue* menuValue);

    PMidiControllerView* getLane() const { return lane_; }
    UStringListValue* getMenuValue() const { return menuValue_; }
    const CmBitSet& getUsedControllers() const { return usedControllers_; }
    int32_t getUsedKindsMask() const { return usedKindsMask_; }
    ULabel* getNumberLabel() const { return numberLabel_; }
    UValueBox* getNoteBox() const { return pressureNoteBox_; }
    UPolyPressOptionMenu* getNoteMenu() const { return pressureMenu_; }
    PMidiNoteValue* getNoteValue() const { return noteValue_; }
    UIntValue* getReadout() const { return readout_; }
    UOptionMenu* getMenuControl() const { return menuControl_; }
    CmObject* getNoteSource() const { return noteSource_; }
    // The n-th listed controller (in number order); -1 past the last.
    int32_t listedController(int32_t n) const;
    // The listed controllers below the number.
    int32_t listedBelow(int32_t number) const;
    int32_t countListed() const;

    // The used kinds and controllers of the lane's parts; every used controller joins the
    // program-wide menu set.
    void scanLaneData();
    void rebuildMenu();

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    // Runs the setup dialog on the set: true when it changed the set. Tests put a runner of
    // their own in its place.
    using SetupRunner = bool (*)(CmBitSet& menuSet);
    static void setSetupRunner(SetupRunner runner);

private:
    void menuChosen(int32_t item);
    void runSetup();
    void showKindControls();
    void setLaneKind(int32_t kind, int32_t number);

    PMidiControllerView* lane_ = nullptr; // retained
    CmBitSet usedControllers_{128};
    int32_t usedKindsMask_ = 0;
    UStringListValue* menuValue_ = nullptr; // owned
    UOptionMenu* menuControl_ = nullptr;    // a child
    UPolyPressOptionMenu* pressureMenu_ = nullptr; // retained
    UValueBox* pressureNoteBox_ = nullptr;         // retained
    PMidiNoteValue* noteValue_ = nullptr;          // owned
    ULabel* numberLabel_ = nullptr;                // a child
    UIntValue* readout_ = nullptr;                 // owned
    CmObject* noteSource_ = nullptr;               // retained, observed
};

// The note menu of poly-pressure lanes: a press lists the keys that carry poly pressure in
// the lane's current part and sets the chosen one.
class UPolyPressOptionMenu : public UOptionMenu {
    LUMETRA_DECLARE_CLASS(UPolyPressOptionMenu, UOptionMenu)
public:
    UPolyPressOptionMenu() = default;
    UPolyPressOptionMenu(const URect& frame, uint32_t style, UValue* value);
    CmObject* clone() const override { return nullptr; }

    // The distinct poly-pressure keys of the column's lane's current part, ascending.
    std::vector<int32_t> pressureKeys() const;
    bool onMouseDown(const UPoint& where) override;

private:
    PMidiControllerSelectView* column() const;
};

void registerMidiControllerSelectClasses();

} // namespace lumetra
