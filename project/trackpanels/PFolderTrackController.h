#pragma once
// The controller behind a folder track's inspector: the folder's name, solo,
// mute, lock, open state and time type as values for the skin's controls, the
// transport's record state, and the relays that pass a change of solo, mute,
// lock, record enable and monitor on to the folder's direct members through
// their own controllers. It makes the inspector's tree of the folder's content
// and the sub-inspector that shows the track selected in that tree.

#include <cstdint>

#include "editors/eventframework/MEventController.h"
#include "project/trackpanels/TrackRename.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class FMessage;
class GTreeView;
class MAccessor;
class MEvent;
class MFolderTrack;
class MTrackEvent;
class PInspectorInfoView;
class SoloMuteSwitch;
class UStringValue;
class UValue;
class UView;

class PFolderTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PFolderTrackController, MEventController)
public:
    static constexpr const char* kInspectorTemplate = "FolderInspectorView";
    static constexpr const char* kRenameDescription = kTrackRenameDescription;
    // The owner tags of the values.
    static constexpr int32_t kNameTag = 1024;
    static constexpr int32_t kRecordEnableTag = 4021;
    static constexpr int32_t kSoloTag = 1028;
    static constexpr int32_t kMuteTag = 1027;
    static constexpr int32_t kTimeTypeTag = 4027;
    // The tags of the open, monitor and locked values: 0, told apart by the
    // value.
    static constexpr int32_t kUntagged = 0;
    static constexpr int32_t kActionMessage = 2000;
    // The Command key in the modifier word.
    static constexpr uint32_t kCommandModifier = 4;
    // The folder's event lock: position, size and other edits.
    static constexpr uint16_t kLockFlags = 0x0008 | 0x0040 | 0x4000;
    static constexpr uint32_t kTrackLock = 0x10;
    // The change flag that makes the project window rebuild its rows.
    static constexpr uint32_t kRowsChanged = 8;

    // The class factory's controller: no folder, depends on nothing.
    PFolderTrackController() = default;
    // Depends on the folder track and then on its member list (neither retained:
    // the folder's 'Ctrl' holds us).
    explicit PFolderTrackController(MFolderTrack* folder);
    ~PFolderTrackController() override;
    // The values have one owner each and the views one parent: a copy would share
    // them.
    CmObject* clone() const override { return nullptr; }

    MFolderTrack* getFolder() const;

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // The "Solo", "Mute" and "Record Enable" actions (message 2000).
    bool handleMessage(FMessage* message) override;

    UValue* findValue(const char* name) override { return getValue(name); }
    UDescriptionClient* getSkinClient() override { return this; }
    // Forgets the tree view and the sub-inspector when they lie in the view
    // (none: both).
    void releaseViews(UView* view);
    void forgetView(UView* view) override { releaseViews(view); }

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

    GTreeView* getTreeView() const { return treeView_; }
    PInspectorInfoView* getSubInspector() const { return subInspector_; }
    // The track the sub-inspector shows, or none.
    MTrackEvent* getShownTrack() const;
    // Shows the track selected in the tree in the sub-inspector.
    void showSelectedTrack();
    // The sub-inspector shows the track (an automation track: the track that owns
    // it).
    void showTrack(MTrackEvent* track);

    // The modifier word a rename and an unmute read; a test sets it (null: the
    // controller's).
    using ModifierSource = uint32_t (*)();
    static void setModifierSource(ModifierSource source);

    // The start-up hook: the folder's "EventController" and "Inspector View"
    // components.
    static bool registerComponents();
    // The "Inspector View" of a folder: the skin's "FolderInspectorView" on its
    // controller.
    static CmObject* createInspectorView(CmObject* object, CmObject* parent);
    // A controller on a folder track; none for anything else.
    static CmObject* createForEvent(CmObject* event);

private:
    UValue* makeValue(UValue*& field, int32_t tag, int32_t initial);
    const char* displayName() const;
    // Calls `apply` with each direct member's controller value of that name
    // (members whose controller has none are skipped), over an accessor of that
    // mode.
    template <class Apply> void relay(const char* name, int32_t mode, Apply apply);
    void rename();
    void relaySolo();
    void relayMute();
    void relayLock();
    void openOrClose();

    UStringValue* name_ = nullptr;
    UValue* solo_ = nullptr;
    UValue* mute_ = nullptr;
    UValue* locked_ = nullptr;
    UValue* recordEnable_ = nullptr;
    UValue* open_ = nullptr;
    UValue* timeType_ = nullptr;
    UValue* monitor_ = nullptr;
    GTreeView* treeView_ = nullptr;              // retained while remembered
    PInspectorInfoView* subInspector_ = nullptr; // retained while remembered
    CmObject* observedTree_ = nullptr;           // the tree viewer we depend on
    CmObject* observedFolder_ = nullptr;         // retained while depended on
    CmObject* observedMembers_ = nullptr;        // retained while depended on
};

// The switch that mutes and solos a member track: its own for a folder or a
// channel-backed event, else its connection's; none when it has neither.
SoloMuteSwitch* soloMuteSwitchOf(MEvent* member);

void registerFolderTrackControllerClasses();

} // namespace lumetra
