/*
 * Forwards each call of the reader interface to the LevelMeters object given at construction. Only
 * a reference is held, so that object must outlive the reader; levels and peaks are addressed by
 * engine channel or by output.
 */
#include "zovhost/mixer/ZOVMeterReader.h"

#include "devices/audio/LevelMeters.h"

namespace lumetra {

bool LevelMetersReader::poll() { return meters_.update(); }

float LevelMetersReader::getChannelLevel(int32_t engineChannel) { return meters_.getInputLevel(engineChannel); }

float LevelMetersReader::takeChannelPeak(int32_t engineChannel) { return meters_.takeInputPeak(engineChannel); }

float LevelMetersReader::getOutputLevel(int32_t output) { return meters_.getOutputLevel(output); }

float LevelMetersReader::takeOutputPeak(int32_t output) { return meters_.takeOutputPeak(output); }

void LevelMetersReader::setFallRate(int32_t rate) { meters_.setDecay(rate); }

} // namespace lumetra
