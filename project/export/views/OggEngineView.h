#pragma once
// The Ogg Vorbis engine's options view: the quality row, the "Include" frame, the
// "Channels" radio pair, the "Sample Rate" menu and the "Options" button of the tag dialog.
#include <cstdint>

namespace lumetra {

class CmObject;
class OggEngine;

struct OggEngineViewGeometry {
    static constexpr int32_t kLabelWidth = 75;
    static constexpr int32_t kQualityMenuWidth = 235;
};

// A UView the caller owns.
CmObject* makeOggEngineView(OggEngine& engine);
// Makes the engine's options views from now on.
void installOggEngineView();

} // namespace lumetra
