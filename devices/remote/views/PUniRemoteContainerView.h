#pragma once
// The generic remote's page of the "Device Setup" dialog (kind 101): its MIDI ports above
// its control table, one column, as tall as both.

#include "devices/midi/views/PCommandListView.h"

namespace lumetra {

class PUniRemote;

class PUniRemoteContainerView : public PRemoteContainerView {
    LUMETRA_DECLARE_CLASS(PUniRemoteContainerView, PRemoteContainerView)
public:
    PUniRemoteContainerView() = default;
    // The views the remote's page stacks, top to bottom.
    explicit PUniRemoteContainerView(PUniRemote* remote);
};

// The generic remote's views by kind: 0 its status window, 101 the page above, 2000 the
// control table alone, 2001 the bank table alone.
UView* makeUniRemoteView(PUniRemote* remote, int32_t kind);
void installUniRemoteViewMaker();
void registerUniRemoteContainerClasses();

} // namespace lumetra
