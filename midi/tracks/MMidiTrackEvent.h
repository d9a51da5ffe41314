#pragma once
// A MIDI track's entry in the project's track list: a track event whose node lists the
// track's MIDI parts and whose track object is an MMidiTrack. It names and selects the
// track's mixer channel, stores the MIDI settings (bank, patch, program, preset, monitor)
// beside the base record, fits newly recorded parts to the locators or bar lines, and is
// made by name through the "Track Class" component "MIDI" and the track kind.

#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"
#include "devices/core/PortReference.h"

namespace lumetra {

class FClassFilter;
class MMidiPartEvent;
class MMidiTrack;
class MRoot;
class PPort;
class SoloMuteSwitch;
class UValue;

class MMidiTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MMidiTrackEvent, MTrackEvent)
public:
    static constexpr int16_t kStoredVersion = 2;
    static constexpr uint32_t kMidiTrackFlag = 0x8;
    // A project holds at most this many MIDI tracks.
    static constexpr int32_t kMaxTracks = 64;
    static constexpr double kAutomationValueStep = 0.0078125;
    static constexpr double kAutomationSecondSetting = 0.05;
    // The track takes the next MIDI channel when it is activated.
    static constexpr uint32_t kPendingChannelId = eventAttributeId("SetC");
    // The monitor switch, present only while the record is written or read.
    static constexpr uint32_t kMonitorId = eventAttributeId("Moni");

    // Loading: the track object comes from the archive.
    MMidiTrackEvent();
    // A sorted list node named `name`, a new track on the root and output connection, and
    // a new automation node.
    MMidiTrackEvent(MRoot* root, const PortReference& connection, const char* name);
    MMidiTrackEvent(const MMidiTrackEvent& other);
    ~MMidiTrackEvent() override;
    CmObject* clone() const override { return new MMidiTrackEvent(*this); }

    // The "Track Class" factory: a track on the default MIDI output (or the first port
    // taking MIDI) named "MIDI", in the root's musical domain.
    static MMidiTrackEvent* create(CmObject* owner);
    // Kind 3 to the studio's default MIDI output, else its first port taking "PMidiEvent";
    // empty names without either.
    static PortReference defaultOutputConnection();
    // The port that connection names; null without either.
    static PPort* defaultOutputPort();
    static const FClassFilter& archiveClasses();

    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool handleMessage(FMessage* message) override;
    // Mode 1: an empty track on the same output, sharing the input connection; mode 2: none.
    MEvent* copy(int32_t mode) const override;
    // An empty track of this kind, on the same output (the empty copy); inserted itself.
    bool createLike(MTrackEvent*& track, MEvent*& insert) const override;
    bool activate() override;
    bool deactivate() override;
    void setSelected(bool on) override;
    void setName(const char* name) override;
    // The installed operations (the MIDI functions install theirs at start-up), else
    // MMidiTrackOperations.
    MEventOperations* getOperations() const override;
    // Not owned; none puts MMidiTrackOperations back.
    static void installOperations(MEventOperations* operations);

    // A newly recorded part, when recording starts and when it ends.
    void adjustRecordStart(MEvent* part, const MContext& context);
    void adjustRecordEnd(MEvent* part, const MContext& context);

    // The track's switch when the track object is exactly an MMidiTrack.
    SoloMuteSwitch* getSoloMuteSwitch() const;
    MMidiTrack* getMidiTrack() const;
    void setMidiChannel(int32_t channel);
    int32_t getMidiChannel() const;
    void markPendingChannel();

    // The track events' "Enable Record on Selected Track" option.
    static bool isRecordOnSelectedTrack();
    static void setRecordOnSelectedTrack(bool on);

private:
    UValue* channelValue(int32_t tag) const;
    void applyAutomationDefaults();
};

// The edit operations of MIDI track events: they take MIDI parts and transferred MIDI
// tracks.
class MMidiTrackOperations : public MEventOperations {
public:
    static MMidiTrackOperations& get();
    bool canAccept(CmObject* source);
    bool accepts(CmObject* object) override { return canAccept(object); }
    // A new part on the context's track at the global time holding copies of a transferred
    // MIDI track's events (the caller owns it); none for any other source.
    MMidiPartEvent* createPartFrom(const MContext& context, CmObject* source, double time);
    // Transferred MIDI tracks become parts; anything else is placed as the base places it.
    MEvent* placeEvent(const MContext* context, CmObject* object, double global) override;
    // The MIDI editors' actions in the project window (performMidiEditorAction).
    int32_t performAction(CmObject* holder, GAction* action, CmObject* extra) override;

private:
    bool acceptsTransfer(CmObject* source);
};

void registerMidiTrackEventClasses();
// The component and the track kind; may run again after the registries were reset.
void registerMidiTrackKind();

} // namespace lumetra
