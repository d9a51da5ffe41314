#pragma once
// The Ogg Vorbis engine's options view: the quality row, the "Include" frame, the
// "Channels" radio pair, the "Sample Rate" menu and the "Options" button of the tag dialog.
#include <cstdint>

namespace lumetra {

class CmObject;
class OggEngine;
class UFrame;
class UStringListValue;

struct OggEngineViewGeometry {
    static constexpr int32_t kLabelWidth = 75;
    static constexpr int32_t kQualityMenuWidth = 235;
};

// A UView the caller owns.
CmObject* makeOggEngineView(OggEngine& engine);

// The parts the compressed formats' views share. A list value of the (translated) texts at
// the item, reporting to the owner under the tag.
UStringListValue* makeMenuValue(CmObject& owner, const char* const* texts, int32_t count, int32_t tag, int32_t item);
// The "Channels" frame of the middle column at the top: "Mono" and "Stereo" radio buttons.
UFrame* makeChannelsFrame(CmObject& owner, int32_t top, int32_t monoTag, int32_t stereoTag, int32_t channels);
// The "Sample Rate" frame of the right column: a menu of the seven rates on the value.
UFrame* makeRateFrame(int32_t top, UStringListValue* rates);
// The height of the channels frame.
int32_t channelsFrameHeight();
// Makes the engine's options views from now on.
void installOggEngineView();

} // namespace lumetra
