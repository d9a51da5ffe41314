#pragma once
// An audio track's entry in the project's track list: its name, its list node of audio
// events and audio parts, its automation node, its own auto-fade settings, and the
// connection (MAudioTrack) through which it plays and records. While active, the track's
// name and its mixer channel's name follow each other.
//
// Older projects stored an audio track as a folder ("MAudioTrackFolder") holding an
// audio track and an automation track; such a folder converts itself into one audio
// track while it is read.

#include "devices/core/PortReference.h"
#include "model/MTrackEvent.h"

namespace lumetra {

class FClassFilter;
class MAudioTrack;
class MAutoFadeSetting;
class MRoot;
class SoloMuteSwitch;

class MAudioTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MAudioTrackEvent, MTrackEvent)
public:
    static constexpr int16_t kStoredVersion = 1;
    // Set on an object made under the legacy folder name.
    static constexpr uint32_t kImportFolderId = eventAttributeId("ImpF");
    static constexpr const char* kRecordSection = "Record";
    static constexpr const char* kRecordOnSelectKey = "Enable Record on Select Track";

    // Empty: no node, no connection, no settings (the class factory).
    MAudioTrackEvent();
    // A new sorted list node named `name` in Seconds, a new connection, and a new
    // automation node for the root.
    MAudioTrackEvent(MRoot* root, const PortReference& connection, const char* name);
    // Every field, sharing connection, node and automation.
    MAudioTrackEvent(const MAudioTrackEvent& other);
    ~MAudioTrackEvent() override;

    CmObject* clone() const override { return new MAudioTrackEvent(*this); }
    void update(CmObject* sender, int32_t hint) override;
    // The track event's record, then the auto-fade settings as an object (or null).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The track event's keys, then "Autofade Settings" when there are settings.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool handleMessage(FMessage* message) override;
    // Kind 1: an empty audio track named "Audio" on the same port reference; kind 2: none.
    MEvent* copy(int32_t mode) const override;
    // An empty track of this kind, on the same output (the empty copy); inserted itself.
    bool createLike(MTrackEvent*& track, MEvent*& insert) const override;
    bool activate() override;
    bool deactivate() override;
    void setSelected(bool on) override;
    // The node's name, and the channel's unless it has it already.
    void setName(const char* name) override;
    MEventOperations* getOperations() const override;
    int32_t nextPriority() override;

    // The connection's switch when the connection is exactly an audio track's.
    SoloMuteSwitch* getSoloMuteSwitch() const;
    MAudioTrack* getAudioTrack() const;
    bool isStereo() const;
    bool setStereo(bool on);
    MAutoFadeSetting* getAutoFadeSettings() const { return autoFade_; }
    // Takes over the caller's reference; none removes.
    void setAutoFadeSettings(MAutoFadeSetting* settings);
    // The same, under the names the auto-fade editor uses.
    MAutoFadeSetting* getAutoFadeSetting() const { return getAutoFadeSettings(); }
    void setAutoFadeSetting(MAutoFadeSetting* settings) { setAutoFadeSettings(settings); }

    // The track for a root ("Track Class" component "Audio"): none without an MRoot or
    // without a "PAudioDevice" in the studio.
    static MAudioTrackEvent* createForRoot(CmObject* object);
    // The classes a stored track may name.
    static const FClassFilter& archiveClasses();

private:
    bool readLegacyFolder(FArchive& archive);
    UValue* channelValue(int32_t tag) const;

    MAutoFadeSetting* autoFade_ = nullptr; // owned
};

void registerAudioTrackEventClasses();
// The "Track Class" component and the track kind; `registerAudioTrackKind` may run again
// after the registries were reset (tests).
void registerAudioTrackKind();

} // namespace lumetra
