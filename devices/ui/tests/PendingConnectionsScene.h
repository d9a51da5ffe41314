#pragma once
// The pending-connections dialog as the window server shows it: a studio with a MIDI
// interface of two inputs and three track outputs pending on two missing targets (one
// with a non-ASCII name), the dialog run through the studio.

#include <functional>
#include <vector>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra {
class PPort;
class PStudio;
} // namespace lumetra

namespace lumetra::testing {

class PendingConnectionsStudio {
public:
    PendingConnectionsStudio();
    ~PendingConnectionsStudio();
    PendingConnectionsStudio(const PendingConnectionsStudio&) = delete;
    PendingConnectionsStudio& operator=(const PendingConnectionsStudio&) = delete;
    PStudio* studio() const { return studio_; }

private:
    PStudio* studio_ = nullptr;
    std::vector<PPort*> owned_;
};

// Runs the dialog (the studio must be up and the controller made) and answers its content
// once it has drawn.
raster::PixelMap showPendingConnections(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                        PStudio* studio);

} // namespace lumetra::testing
