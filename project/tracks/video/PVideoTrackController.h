#pragma once
// The controller behind the video track's inspector ("Video Track Inspector View", the
// skin's "VideoInspectorView"): the track's name, whose edits rename the track as an undo
// step, and its lock switch, which locks the track's position, size and other edits at once
// unless the track's lock is fixed.

#include "editors/eventframework/MEventController.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class MVideoTrackEvent;
class UStringValue;
class UValue;

class PVideoTrackController : public MEventController, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PVideoTrackController, MEventController)
public:
    static constexpr const char* kInspectorTemplate = "VideoInspectorView";
    // The lock flags the switch sets and clears together.
    static constexpr uint16_t kLockFlags = 0x0008 | 0x0040 | 0x4000;

    // The class factory's controller: no track.
    PVideoTrackController() = default;
    explicit PVideoTrackController(MVideoTrackEvent* track);
    ~PVideoTrackController() override;
    CmObject* clone() const override { return nullptr; }

    MVideoTrackEvent* getTrack() const;

    // UDescriptionClient.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    // "name" and "locked", made on first request; none for any other name.
    UValue* getValue(const char* name) override;
    UDescriptionClient* getSkinClient() override { return this; }
    UValue* findValue(const char* name) override { return getValue(name); }

    // The lock switch and the name's edits; everything else as an event controller.
    void update(CmObject* sender, int32_t hint) override;

    static bool registerComponents();
    static CmObject* createInspectorView(CmObject* object, CmObject* parent);
    static CmObject* createForEvent(CmObject* event);

private:
    UStringValue* name_ = nullptr;
    UValue* locked_ = nullptr;
};

void registerVideoTrackControllerClasses();

} // namespace lumetra
