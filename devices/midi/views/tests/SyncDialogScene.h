#pragma once
// The synchronisation dialog as the window server shows it: a studio with an MTC reader
// and two MIDI inputs for clock, the second of them chosen, and the dialog shown in a
// modal session of the program's scheme.

#include <functional>

#include "platform/raster/PixelMap.h"

namespace lumetra {
class PStudio;
} // namespace lumetra

namespace lumetra::testing {

// The studio and the "Transport" settings the dialog reads, made fresh and taken down.
class SyncDialogStudio {
public:
    SyncDialogStudio();
    ~SyncDialogStudio();
    SyncDialogStudio(const SyncDialogStudio&) = delete;
    SyncDialogStudio& operator=(const SyncDialogStudio&) = delete;

private:
    PStudio* studio_ = nullptr;
};

// Shows the dialog (a studio must be up and the controller made), takes its content from
// `screen` once it has drawn, and closes it.
raster::PixelMap showSyncDialog(const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
