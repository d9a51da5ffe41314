#pragma once
// The classes and start-up hooks of the zoom, erase, mute and split tools and the nudge
// palette.

namespace lumetra {

void registerEditTools();

} // namespace lumetra
