#pragma once
// The top event of one project's tree: a group event whose node is the project's track
// list, owning everything of the project that is not a track: the undo history, the
// media pool, the tempo and signature tracks, the marker device, the project window's
// track list model, the automatic fade settings, the table of persistent event
// identifiers, and the updater that delivers node changes once per idle pass. Every
// undoable change reaches the root as an action message; after it the root tests its
// constraints and fits the project length.
//
// The root's reader/writer lock guards every list of the tree: edits take the write side,
// players and writers of the project the read side.

#include "foundation/text/CmStr.h"
#include "foundation/threads/FRwLock.h"
#include "model/MEventVisitor.h"
#include "model/MGroupEvent.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumetra {

class FMemoryStream;
class FNPath;
class GActionProcessor;
class MActivationHook;
class MActivationListener;
class MAutoFadeSetting;
class MContext;
class MEditContext;
class MMacroCommand;
class MCommand;
class MRootOwner;
class MRootUpdater;
class MSignatureTrackEvent;
class MTempoTrackEvent;
class MTrackEvent;
class PMarkerDevice;
class PPool;
class MTrackListModel;
class TSignatureMap;
class TTempoMap;

// What MRoot::forEachTrack hands each track to.
class MTrackOperation {
public:
    virtual ~MTrackOperation() = default;
    virtual void operate(MEvent* track) = 0;
};

class MRoot : public MGroupEvent {
    LUMETRA_DECLARE_CLASS(MRoot, MGroupEvent)
public:
    static constexpr int16_t kStoredVersion = 6;
    static constexpr const char* kStoredName = "Root of Engine";
    // Not attached (node changes are not queued): from construction to the first
    // activation, and while tracks are deleted.
    static constexpr uint16_t kUnattached = kOtherLocked;
    // Being closed (with kUnattached).
    static constexpr uint16_t kClosing = kPositionLocked;
    static constexpr int32_t kIdleMessage = 1000;
    static constexpr int32_t kExecuteMessage = 2002;
    // Stored identifiers and their count are int16.
    static constexpr int32_t kMaxEventID = 32767;
    // While punched in, the project grows to the position plus 330 s whenever the position
    // comes within 30 s of its end.
    static constexpr double kRecordLead = 30.0;
    static constexpr double kRecordGrowth = 300.0;
    // The longest project a file may hold, in seconds: a year, far beyond any recording,
    // and short enough that every unit a track counts in holds it finitely (a longer one
    // turned the tracks' lengths infinite, and the project saved what it could not read).
    static constexpr double kLongestProject = 365.0 * 86400.0;
    // Why the reader would refuse the project's own values as they are now ("" when it
    // would not): a save checks this instead of reading the whole project back.
    std::string unreadableValue() const;

    // The document's root: a track list of that name, a pool, tempo 120, 4/4, a marker
    // device and a track list model. Unattached until its first activation.
    MRoot(MRootOwner* owner, const char* name);
    // For archives: what reading does not restore (the undo history and the updater).
    MRoot();
    MRoot(const MRoot&) = delete;
    ~MRoot() override;

    CmObject* clone() const override { return nullptr; }

    void didChange() override;
    // From the updater: a pass; from the tempo or signature track's node: the tempo rules.
    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Idle (1000), "PlayContextChanged", and the action processor's execute, undo and
    // redo messages.
    bool handleMessage(FMessage* message) override;
    void setLength(double length) override;
    bool activate() override;
    bool deactivate() override;
    // The document's file gets the name (renameDocument); without a file the document's
    // name is set.
    void setName(const char* name) override;
    // The document's file name, else its name, else "Untitled".
    const char* getName() const override;
    MDataNode* getParentNode() const override { return parentNode_; }
    void setParentNode(MDataNode* node) override { parentNode_ = node; }
    // The tracks, then the tempo, signature and (unplaced) marker tracks.
    void collectTracks(CmLinkedList& list, bool recursive) override;
    // Every track of the project, nested ones too, in collectTracks order; track lists
    // themselves and locked tracks are passed over.
    void forEachTrack(MTrackOperation& operation);

    MRootOwner* getOwner() const { return owner_; }
    void setOwner(MRootOwner* owner) { owner_ = owner; }
    MTempoTrackEvent* getTempoTrack() const { return tempoTrack_; }
    TTempoMap* getTempoMap() const;
    MSignatureTrackEvent* getSignatureTrack() const { return signatureTrack_; }
    TSignatureMap* getSignatureMap() const;
    PPool* getPool() const { return pool_; }
    PMarkerDevice* getMarkerDevice() const { return markerDevice_; }
    MEvent* getMarkerEvent() const;
    GActionProcessor* getActionProcessor() const { return processor_; }
    // None while no layer builds track lists.
    MTrackListModel* getTrackListModel() const { return trackListModel_; }
    MAutoFadeSetting* getAutoFadeSettings() const { return autoFade_; }
    // The project's automatic fade setting: one is made on the first ask by the maker the
    // fade models install (the stored default, else the default curves), without marking the
    // project modified. Null only while no maker is installed.
    MAutoFadeSetting* getAutoFadeSetting();
    using AutoFadeSettingMaker = MAutoFadeSetting* (*)();
    static void setAutoFadeSettingMaker(AutoFadeSettingMaker maker);
    MRootUpdater* getUpdater() const { return updater_; }
    float getSampleRate() const { return sampleRate_; }
    void setSampleRate(float rate) { sampleRate_ = rate; }
    float getRecordBits() const { return recordBits_; }
    void setRecordBits(float bits) { recordBits_ = bits; }
    FNPath* getWorkingDirectory() const { return workingDirectory_; }
    // Retains the new path, releases the old.
    void setWorkingDirectory(FNPath* path);
    FRwLock& getLock() { return lock_; }

    bool isModified() const;
    void setModified() { modified_ = true; }
    bool isActiveRoot() const;
    void markClosing() { setFlag(kUnattached | kClosing, true); }
    bool isClosing() const { return hasFlag(kClosing); }
    bool isAttachedRoot() const { return !hasFlag(kUnattached); }
    double getEnd() const { return getStart() + getLength(); }
    void fitLength();
    // Lengthens the project so that it ends at `end` at least; never shortens it.
    void extendLength(double end);

    // The node's change waits for the next pass; false while the root is unattached.
    bool postUpdate(MDataNode* node, int32_t hint);
    bool hasPendingUpdates() const;
    void cancelUpdate(MDataNode* node);

    // The event's persistent identifier, given on first request; 0 for null, and 0 once
    // identifiers would pass what the stored int16 can hold.
    int32_t getEventID(MEvent* event);
    // With check, only an event that is still in the tree.
    MEvent* findEventByID(int32_t id, bool check);
    int32_t getEventIDCount() const { return int32_t(eventIDs_.size()); }
    // Forgets the identifiers of events no longer in the tree.
    void purgeEventIDs();

    // "%s %02d" from the event's name, counted on past names already taken.
    void makeUniqueName(MEvent* event);

    // The root takes the stream; null clears the snapshot.
    void setDeviceSetup(FMemoryStream* stream);
    // The active root's snapshot is refreshed from the studio first.
    FMemoryStream* getDeviceSetup();

    // The macro collecting a recording's commands, with one reference for the caller.
    MMacroCommand* beginRecordMacro();
    // Gives back a reference from beginRecordMacro; the last one registers the macro as
    // the "Record" action when it holds commands.
    void endRecordMacro(MCommand* command);

    void addPlayContextReceiver(CmObject* receiver);
    void removePlayContextReceiver(CmObject* receiver);
    bool isPlayContextReceiver(const CmObject* receiver) const;
    void addActivationListener(MActivationListener* listener);
    void removeActivationListener(MActivationListener* listener);
    // Takes the hook over and lists it as an activation listener.
    void addActivationHook(MActivationHook* hook);
    // Unlists the hook and destroys it.
    void removeActivationHook(MActivationHook* hook);
    bool hasActivationHook(const MActivationHook* hook) const;

    // Down the whole tree, with a context on the root.
    void broadcastMessage(FMessage* message);
    using MEvent::broadcastMessage;
    // Depth-first below the track list, with a context on the root when asked, then the
    // special tracks when asked; false when the visitor stopped the walk.
    bool visitEvents(MEventVisitor& visitor, bool withContext, bool includeSpecial);

    // Switching on marks the nodes of the given contexts; the audio player restarts when
    // the state changes.
    void setEditorSolo(bool on, const std::vector<MEditContext*>& contexts);
    bool isEditorSolo() const { return editorSolo_; }

    // Removes the tracks without undo, and every undo action that concerns only them.
    void deleteTracks(const std::vector<MEvent*>& trackEvents);
    // Numbers the tracks 1, 2, 3 ... in list order.
    void updateTracks();

    // A project's root from an archive of untrusted bytes: only the model's classes may be
    // made, and the stored root must be a root before anything is created. Null when the
    // bytes hold no readable root.
    static MRoot* readProject(FArchive& archive);

    // The file the document's file would be renamed to for this name: the document's own
    // extension replaces the name's; false for a name that is no plain file name.
    static bool documentFileName(const char* name, const char* fileName, CmStr& result);
    // Renames the document's file inside its folder, never over another file; false when
    // refused or failed (the file stays as it was).
    bool renameDocument(const char* name);

private:
    void constructCommon();
    bool readParts(FArchive& archive, int32_t version);
    bool readMaps(FArchive& archive);
    bool readRest(FArchive& archive, int32_t version);
    void replaceStandInTrack(MTrackEvent* standIn);
    void finishReading();
    void indexEventIDs();
    void changeLength(double length);
    bool processMessageWithCommand(FMessage* message);

    PPool* pool_ = nullptr;                   // owned
    PMarkerDevice* markerDevice_ = nullptr;   // owned
    FNPath* workingDirectory_ = nullptr;      // counted
    GActionProcessor* processor_ = nullptr;   // owned
    float sampleRate_ = 44100.0f;
    float recordBits_ = 16.0f;
    MRootOwner* owner_ = nullptr;             // not counted
    MTrackListModel* trackListModel_ = nullptr; // owned
    MRootUpdater* updater_ = nullptr;         // owned
    MMacroCommand* recordMacro_ = nullptr;    // the holders' (see beginRecordMacro)
    MAutoFadeSetting* autoFade_ = nullptr;    // owned
    std::vector<std::pair<int32_t, MEvent*>> eventIDs_; // events not counted
    // Each event's identifier in eventIDs_ (its first entry when a file listed it twice), so
    // that handing out identifiers does not search the whole list for each event.
    std::unordered_map<const MEvent*, int32_t> eventIDIndex_;
    MTempoTrackEvent* tempoTrack_ = nullptr;         // owned
    MSignatureTrackEvent* signatureTrack_ = nullptr; // owned
    std::vector<CmObject*> playContextReceivers_;    // not counted
    bool modified_ = false;
    CmObject* undoMark_ = nullptr; // compared only, never followed
    bool editorSolo_ = false;
    FMemoryStream* deviceSetup_ = nullptr; // owned
    FRwLock lock_{"FRwLock"};
    std::vector<MActivationListener*> activationListeners_; // not counted
    std::vector<MActivationHook*> activationHooks_;         // owned
    MDataNode* parentNode_ = nullptr; // not counted
    mutable CmStr displayName_;
};

} // namespace lumetra
