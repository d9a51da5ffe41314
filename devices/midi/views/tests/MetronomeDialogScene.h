#pragma once
// The metronome setup as the window server shows it: a studio with a MIDI interface that
// the stored destination names, the program's own skin with its "MetronomeSetupDialog",
// and the dialog run modally through the transport device's seat.

#include <functional>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra {
class PStudio;
} // namespace lumetra

namespace lumetra::testing {

// The program's own skin, read from the source tree.
void loadMetronomeTemplate();

// The studio, its interface "Sink" (input "In") and the "Metronome" settings, made fresh
// and taken down.
class MetronomeDialogStudio {
public:
    MetronomeDialogStudio();
    ~MetronomeDialogStudio();
    MetronomeDialogStudio(const MetronomeDialogStudio&) = delete;
    MetronomeDialogStudio& operator=(const MetronomeDialogStudio&) = delete;

private:
    PStudio* studio_ = nullptr;
};

// Runs the dialog (a studio must be up and the controller made) and answers its content
// once it has drawn.
raster::PixelMap showMetronomeDialog(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen);

} // namespace lumetra::testing
