#pragma once
// The MIDI track's inspector: besides the values every track's controller has (name, solo,
// mute, record enable, monitor, lock) it answers the track's meter, the transport's record
// state, the delay in milliseconds, the automation and time base switches, the drum map,
// the program choice ("patch") and the effect slots of the track's MIDI mixer channel: one
// view per insert slot 1-5 and send 0-3, each with its menu, on switch and edit switch,
// whose editor is embedded under the slot's view or opens in a window of its own. Every
// other name is the channel's value of that name. The slot machinery is `PEffectSlotHost`.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"
#include "project/trackpanels/PTrackControllers.h"

namespace lumetra {

class FAttributes;
class MMidiTrack;
class MMidiTrackEvent;
class PEffectListValue;
class PMidiChannel;
class PMidiEffectBase;
class PMidiPresetChoice;
class URowColumn;
class UView;

// What builds the effect slot views of a MIDI channel (the inspector and the mixer's
// channel): kind 0 inserts, 1 sends.
class PEffectSlotHost {
public:
    virtual ~PEffectSlotHost() = default;
    virtual int32_t getSlotCount(int32_t kind) = 0;
    virtual bool isSlotEmpty(int32_t index, int32_t kind) = 0;
    virtual UView* createSlotView(int32_t index, int32_t kind) = 0;
};

class PMidiTrackController : public PTrackController, public PEffectSlotHost {
    LUMETRA_DECLARE_CLASS(PMidiTrackController, PTrackController)
public:
    static constexpr const char* kInspectorTemplate = "MidiInspectorView";
    static constexpr const char* kInsertSlotTemplate = "MidiInsertEffectSlot";
    static constexpr const char* kSendSlotTemplate = "MidiSendEffectSlot";
    static constexpr int32_t kInserts = 6;
    static constexpr int32_t kSends = 4;
    enum : int32_t {
        kShowAutomationTag = 1000,
        kTimeTypeTag = 4027,
        kInputTransformerTag = 12349,
        kDrumMapTag = 12350,
        kInsertEditTag = 12351, // + slot
        kInsertChoiceTag = 12357, // + slot
        kSendEditTag = 12363, // + send
        kSendChoiceTag = 12367, // + send
        kChannelSendTag = 10026, // + send: the channel's own choices
        kChannelInsertTag = 10046, // + slot
    };
    // Where an embedded editor overlaps its slot view's bottom.
    static constexpr int32_t kEditorOverlap = 9;

    // The class registry's: no track, no channel, depends on nothing.
    PMidiTrackController() = default;
    explicit PMidiTrackController(MTrackEvent* track);
    ~PMidiTrackController() override;
    static CmObject* createForEvent(CmObject* event);

    MMidiTrackEvent* getMidiTrackEvent() const;
    PMidiChannel* getMidiChannel() const;

    // UDescriptionClient.
    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool testCondition(const char* name) override;
    bool handleMessage(FMessage* message) override;

    using PTrackController::update;
    void update(CmObject* sender, int32_t hint) override;
    void resetState(CmObject* parent) override;

    // PEffectSlotHost.
    int32_t getSlotCount(int32_t kind) override;
    bool isSlotEmpty(int32_t index, int32_t kind) override;
    UView* createSlotView(int32_t index, int32_t kind) override;

    // Puts the editor under the slot view's top part and makes the view as much taller;
    // with a row the row lays itself out again.
    void embedEditor(UView* editor, UView* slotView, URowColumn* row);
    // The editor of a slot, embedded (on) or taken out again (off); `show` false does
    // nothing. `index` is the channel's slot.
    void showSlotEditor(int32_t kind, int32_t index, bool show, bool on, UView* editor);

    // The edit switches under "InsertEdit" and "SendEdit".
    bool saveState(FAttributes& attributes) override;
    bool loadState(FAttributes& attributes) override;

    int32_t getCurrentSlot() const { return currentSlot_; }
    PEffectListValue* getChoice(int32_t kind, int32_t index) const;
    UValue* getEditSwitch(int32_t kind, int32_t index) const;
    URowColumn* getRow(int32_t kind) const { return kind == 0 ? insertRow_ : sendRow_; }
    static bool registerComponents();
    // The skin's "MidiInspectorView" on the track's controller.
    static CmObject* createInspectorView(CmObject* object, CmObject* parent);

protected:
    PDeviceNode* getChannel() const override;

private:
    // The panel of the track's sound source (its channel's settings with Option held or
    // when the output reaches none).
    void openSoundSourcePanel();
    MMidiTrack* midiTrack() const;
    void subscribe();
    UValue* slotValue(const char* name);
    UValue* channelValue(const char* name);
    CmStr editorTitle(int32_t kind, int32_t index) const;
    PMidiEffectBase* effectIn(int32_t kind, int32_t index) const;
    UView*& embeddedEditor(int32_t kind, int32_t index);
    static int32_t rowPosition(int32_t kind, int32_t index) { return kind == 0 ? index - 1 : index; }
    void postSlotUpdate(int32_t kind, int32_t index);
    void editSwitchChanged(int32_t kind, int32_t index);
    void choiceChanged(int32_t kind, int32_t index);
    void channelChoiceChanged(int32_t kind, int32_t index);
    bool slotNotice(UValue* value);
    void refreshFromTrack();
    void refreshFromNode();
    void applyDrumMap();
    void applyTimeType();
    int32_t drumMapPosition() const;

    std::array<PEffectListValue*, kInserts> insertChoices_{}; // owned
    std::array<PEffectListValue*, kSends> sendChoices_{};     // owned
    std::array<UValue*, kInserts> insertEdits_{};             // owned, only with a channel
    std::array<UValue*, kSends> sendEdits_{};                 // owned, only with a channel
    // The editor embedded in each slot's view (the view owns it), so that only it is taken out.
    std::array<UView*, kInserts> insertEditors_{};
    std::array<UView*, kSends> sendEditors_{};
    URowColumn* insertRow_ = nullptr;                         // the panel's
    URowColumn* sendRow_ = nullptr;                           // the panel's
    std::vector<PMidiPresetChoice*> presetChoices_;           // the panel's
    PMidiChannel* channel_ = nullptr;  // as at construction; the track keeps it
    CmObject* observedTrack_ = nullptr; // counted while observed
    CmObject* observedNode_ = nullptr;  // counted while observed
    CmObject* observedTransformer_ = nullptr; // not counted: the channel owns it
    UValue* drumMap_ = nullptr;
    UValue* inputTransformer_ = nullptr;
    UValue* panels_ = nullptr;
    int32_t currentSlot_ = -1;
    // A choice handed to the channel whose change notice is still to come.
    bool echoPending_ = false;
};

void registerMidiTrackControllerClasses();

} // namespace lumetra
