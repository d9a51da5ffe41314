#pragma once
// The "Device Setup" dialog as the window server shows it: a studio with a keyboard remote
// of three command buttons (two assigned, one to a category with a non-ASCII name), a
// second remote and a device that is not listed; the remote's command list is the page.

#include <functional>
#include <vector>

#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"

namespace lumetra {
class GCommand;
class PStudio;
} // namespace lumetra

namespace lumetra::testing {

class StudioSetupStudio {
public:
    StudioSetupStudio();
    ~StudioSetupStudio();
    StudioSetupStudio(const StudioSetupStudio&) = delete;
    StudioSetupStudio& operator=(const StudioSetupStudio&) = delete;
    PStudio* studio() const { return studio_; }

private:
    PStudio* studio_ = nullptr;
};

// Runs the dialog through the studio (the controller must exist) and answers its content
// once it has drawn.
raster::PixelMap showStudioSetup(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                 PStudio* studio);

} // namespace lumetra::testing
