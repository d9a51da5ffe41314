#include "engine/bsio/SkarnTap.h"

namespace lumetra {

void SkarnTap::locate(double position)
{
    if (locateFromLink) {
        locateFromLink = false;
        return;
    }
    ownLocatePosition = position < 0 ? 0.0 : position;
}

} // namespace lumetra
