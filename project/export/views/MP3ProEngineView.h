#pragma once
// The MP3 engine's options view: the "Attributes:" row with the format menu, the "Quality:"
// row, the "Include" frame, the "Channels" radio pair, the "Sample Rate" menu, the mp3PRO
// switch and the "Options" button of the tag dialog.
#include <cstdint>

namespace lumetra {

class CmObject;
class MP3ProEngine;

struct MP3ProEngineViewGeometry {
    static constexpr int32_t kLabelWidth = 75;
    static constexpr int32_t kMenuWidth = 235;
};

// A UView the caller owns.
CmObject* makeMP3ProEngineView(MP3ProEngine& engine);
// Makes the engine's options views from now on.
void installMP3ProEngineView();

} // namespace lumetra
