#pragma once
// The AC-3 export's views: the options view (the "Sample Rate" frame, beside the "Include"
// frame when asked, and "Save as Dolby Digital Wave File" below) and the encoder's view of
// its option dialog ("Bit Rate:", "Service Type:" and "Dialog Normalization:" menus).
#include <cstdint>

namespace lumetra {

class CmObject;
class DolbyDigitalEngine;

struct DolbyDigitalEngineViewGeometry {
    static constexpr int32_t kLabelWidth = 130;
    static constexpr int32_t kMenuWidth = 235;
};

// UViews the caller owns.
CmObject* makeDolbyDigitalOptionsView(DolbyDigitalEngine& engine, bool withIncludeAndImport);
CmObject* makeDolbyDigitalEncoderView(DolbyDigitalEngine& engine);
// Makes the engine's views and runs its option dialog from now on.
void installDolbyDigitalEngineViews();

} // namespace lumetra
