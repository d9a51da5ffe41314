#pragma once
// What the root needs of the project window's track list model, which the layer above
// builds: the root creates one through the installed factory, attaches it, and tells it
// of selection and record changes of its tracks.

#include "framework/GModel.h"

namespace lumetra {

class MEvent;
class MRoot;

class MTrackListModel : public GModel {
public:
    using Factory = MTrackListModel* (*)(MRoot* root);

    MTrackListModel() = default;
    MTrackListModel(const MTrackListModel& other) : GModel(other) {}

    // The root whose tracks the list shows (not counted), or none.
    virtual void setSource(MRoot* root) = 0;
    virtual MRoot* getSource() const = 0;
    // A track's mixer channel selection changed.
    virtual void mixerSelectionChanged() {}
    // A track's record state changed.
    virtual void refreshControls(MEvent* track) { (void)track; }

    // The factory of the layer that builds the list; without one a root has no list.
    static void setFactory(Factory factory);
    static MTrackListModel* create(MRoot* root);
};

} // namespace lumetra
