#pragma once
// The project setup dialog as the window server shows it: a project at 30 fps, 48 kHz and
// 24 bits with a two-minute length, over a studio whose audio device offers two rates,
// the dialog shown in a modal session of the program's scheme.

#include <functional>

#include "platform/raster/PixelMap.h"

namespace lumetra {
class PArrangement;
class PStudio;
} // namespace lumetra

namespace lumetra::testing {

// The studio with its audio device and the project, made fresh and taken down.
class ArrangeSetupScene {
public:
    ArrangeSetupScene();
    ~ArrangeSetupScene();
    ArrangeSetupScene(const ArrangeSetupScene&) = delete;
    ArrangeSetupScene& operator=(const ArrangeSetupScene&) = delete;

    PArrangement* document() const { return document_; }
    // Shows the dialog (the controller must be made), takes its content from `screen` once
    // it has drawn, and closes it.
    raster::PixelMap show(const std::function<raster::PixelMap()>& screen);

private:
    PStudio* studio_ = nullptr;
    PArrangement* document_ = nullptr;
};

} // namespace lumetra::testing
