#pragma once
// What a project root and the list of open projects ask of the layers above the model:
// the project document that owns a root, the window manager, the studio, the transport
// device and the event controller. Each upper layer fills its hook when it starts; until
// then the hook is null and the call is left out. The interfaces are the least the model
// needs of them.

#include <cstdint>

namespace lumetra {

class CmObject;
class FMemoryStream;
class FNPath;
class MPlayer;
class MProject;
class MRoot;
class PMarkerDevice;
class TTime;
class TTransportClient;
class UValue;

// The project document that owns a root (not counted by it).
class MRootOwner {
public:
    virtual void rootActivated(MRoot* root) = 0;
    virtual void rootDeactivated(MRoot* root) = 0;
    // The project length changed.
    virtual void rootLengthChanged(MRoot* root) = 0;
    // The document's file, or null while it has none; renaming the file changes it.
    virtual FNPath* getDocumentPath() = 0;
    virtual const char* getDocumentName() const = 0;
    virtual void setDocumentName(const char* name) = 0;
    // The document's file was renamed.
    virtual void documentRenamed() = 0;

protected:
    ~MRootOwner() = default;
};

// Told when a root becomes active and inactive (not owned by the root).
class MActivationListener {
public:
    virtual void activated(MRoot* root) = 0;
    virtual void deactivated(MRoot* root) = 0;

protected:
    ~MActivationListener() = default;
};

// An activation listener the root owns (MRoot::addActivationHook): destroyed when it leaves
// the root (MRoot::removeActivationHook, also from inside its own activated) or with the root.
class MActivationHook : public MActivationListener {
public:
    virtual ~MActivationHook() = default;
};

// Told, through its first operation, about a root that leaves the list of open projects.
class MRootRemovalListener {
public:
    virtual void rootRemoved(MRoot* root) = 0;

protected:
    ~MRootRemovalListener() = default;
};

class MWindowManagerHook {
public:
    // Whether any project is open (it enables the window layout menu).
    virtual void setProjectOpen(bool open) = 0;

protected:
    ~MWindowManagerHook() = default;
};

// The studio's project devices.
class MStudioHook {
public:
    // The active project changed (the list of open projects is the sender).
    virtual void activeProjectChanged(MProject* projects) = 0;
    virtual void synchronizeProjectDevices() = 0;
    virtual void suspendDevices() = 0;
    virtual void resumeDevices() = 0;
    // The project devices' settings from or into a device setup snapshot.
    virtual bool readProjectDevices(FMemoryStream& setup) = 0;
    virtual bool writeProjectDevices(FMemoryStream& setup) = 0;
    virtual void resetProjectDevices() = 0;
    virtual void refreshDevices() = 0;

protected:
    ~MStudioHook() = default;
};

// The one "Transport" studio device.
class MTransportDeviceHook {
public:
    virtual void setMaxTime(const TTime& length) = 0;
    virtual void setMarkerDevice(PMarkerDevice* device) = 0;
    virtual bool locate(const TTime& position) = 0;
    virtual TTime getPositionTime() = 0;
    // Start and stop as the panel's buttons do; a device without a transport to drive
    // answers true and does nothing.
    virtual bool start() { return true; }
    virtual bool stop() { return true; }
    virtual bool isRunning() const { return false; }
    virtual bool isStopped() const { return !isRunning(); }
    // The edit mode switch: a stopped transport's cursor follows edits.
    virtual bool isEditModeOn() const { return false; }
    // Receivers of "Locate" {"Time"} on every displayed position change (not retained).
    virtual void addListener(CmObject*) {}
    virtual void removeListener(CmObject*) {}
    // The position the panel shows (a typed one may not have been followed yet).
    virtual TTime getDisplayedPositionTime() const;
    // Shows a position on the panel while an edit drags it, without locating.
    virtual void showPosition(const TTime&) {}
    // The record switch.
    virtual bool isRecordOn() const { return false; }
    // The display's time format (a time domain id), and a change of what its times show
    // (start time or display offset).
    virtual void setTimeFormat(int32_t) {}
    virtual void timeFormatChanged() {}
    // The clock device (the audio deck): the old one gets "ClockDeactivate", the new one
    // "ClockActivate".
    virtual void setClockDevice(CmObject*) {}
    // The device external sync follows; null without one.
    virtual CmObject* getTimecodeSource() const { return nullptr; }
    // The sync status text the panel shows, delivered later on the main thread.
    virtual void showMessage(const char*) {}
    // Where the panel's start, stop and locate go while a machine control drives an
    // outside machine; null gives them back to the transport.
    virtual void setTransportTarget(TTransportClient*) {}
    // Shows a position that sync received, without locating.
    virtual void setDisplayedPosition(const TTime&) {}
    // A switch of the device by its tag (4019 forward, 4020 rewind).
    virtual void setParameterValue(int32_t, int32_t) {}
    // The sync setup stored new choices: the timecode source and machine control are
    // chosen again.
    virtual void syncSetupChanged() {}
    // The pre-roll (4034) or post-roll (4035) value, switched to the musical domain for the
    // metronome setup's bars and beats; null for any other tag or without such values.
    virtual UValue* getRollValue(int32_t) { return nullptr; }
    // Remembers the metronome (null forgets it); a metronome given is sent "Activate" or
    // "Deactivate" at once, as the device's metronome switch stands.
    virtual void setMetronomeOn(CmObject* metronome) = 0;
    // The pre/post-roll switch and the two roll times (seconds). The metronome asks on the
    // transport's timer thread, so the answers must be safe to read there.
    virtual bool isPrePostRollOn() = 0;
    virtual TTime getPrerollTime() = 0;
    virtual TTime getPostrollTime() = 0;
    // "RecordMode" (0 "Normal", 1 "Merge") and "CycleRecordMode" (0 "Mix", 1 "Overwrite
    // Mode"), as MIDI recording reads them; a device without the switches records
    // "Normal" and "Mix".
    enum RecordMode : int32_t { kNormal = 0, kMerge = 1 };
    enum CycleRecordMode : int32_t { kMix = 0, kOverwrite = 1 };
    virtual int32_t getRecordMode() { return kNormal; }
    virtual int32_t getCycleRecordMode() { return kMix; }
    // The left and right locator values, which the project's locator markers mirror.
    enum LocatorTag : int32_t { kLeftLocatorTag = 4032, kRightLocatorTag = 4033 };
    // The value's time. A device without locator values of its own reads and sets the
    // transport's locators and tells nobody.
    virtual TTime getLocator(int32_t tag);
    // Sets the value and notifies its dependents: every listener's update runs with the
    // value as the sender (also when the time did not change; callers compare first).
    virtual void setLocator(int32_t tag, const TTime& time);
    // Both locators; with play the position moves to the left locator (less the pre-roll
    // while pre- and post-roll are on) and playback starts. A device without locators of
    // its own sets them through setLocator and then locates and starts itself.
    virtual void setLocators(const TTime& left, const TTime& right, bool play);
    // Makes the listener a dependent of both locator values, or stops that.
    virtual void addLocatorListener(CmObject*) {}
    virtual void removeLocatorListener(CmObject*) {}
    // Whether the sender of an update is one of the two locator values.
    virtual bool isLocatorValue(const CmObject*) const { return false; }

protected:
    ~MTransportDeviceHook() = default;
};

// The event controller's idle receivers (they get message 1000 on each idle pass).
class MIdleHook {
public:
    virtual void addIdleReceiver(CmObject* receiver) = 0;
    virtual void removeIdleReceiver(CmObject* receiver) = 0;

protected:
    ~MIdleHook() = default;
};

struct MModelServices {
    // The sync setup and metronome setup dialogs, opened by the transport device; their
    // layers install them, and until then nothing opens.
    using SetupOpener = void (*)();
    SetupOpener openSyncSetup = nullptr;
    SetupOpener openMetronomeSetup = nullptr;
    MWindowManagerHook* windowManager = nullptr;
    MStudioHook* studio = nullptr;
    MTransportDeviceHook* transportDevice = nullptr;
    MIdleHook* idle = nullptr;
    // The audio player, which editor solo restarts.
    MPlayer* audioPlayer = nullptr;

    static MModelServices& instance();
    // Tests: every hook back to null.
    static void resetForTesting();
};

} // namespace lumetra
