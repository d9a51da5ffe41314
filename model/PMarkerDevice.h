#pragma once
// The marker device of a project, as far as the root needs it: a named device that holds
// the project's marker track event and stores itself inside the root (not as an object
// of its own). The markers proper build on this.

#include "framework/GModel.h"

namespace lumetra {

class MRoot;
class MTrackEvent;

class PMarkerDevice : public GModel {
    LUMETRA_DECLARE_CLASS(PMarkerDevice, GModel)
public:
    // Empty: reading fills it.
    PMarkerDevice();
    // "Marker", with a marker track of the root.
    PMarkerDevice(const char* name, MRoot* root);
    PMarkerDevice(const PMarkerDevice&) = delete;
    ~PMarkerDevice() override;

    CmObject* clone() const override { return nullptr; }

    // The name, then the marker track event as an object.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Name" and "Marker Track".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    MTrackEvent* getMarkerEvent() const { return event_; }

private:
    void adopt(MTrackEvent* event);

    MTrackEvent* event_ = nullptr; // counted
};

} // namespace lumetra
