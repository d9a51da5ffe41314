/*
 * Turns the parameter table's current values into two curves for drawing, one value per column.
 * CreateDisplayBuffer settles the sweep speed once, then fills both buffers, whose width is fixed
 * at construction.
 */
#include "effects/phaser/ModulationDisplay.h"

#include <cmath>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/phaser/SorvaneDelayOpcodes.h"

namespace phaser {

// curve1_ takes its size from curve0_, which is declared and therefore built first. A negative
// width gives empty curves.
ModulationDisplay::ModulationDisplay(int width) : curve0_(width > 0 ? width : 0), curve1_(curve0_.size()) {}

float ModulationDisplay::speed(bool synced, float rate, float syncLength) {
    // Longer sync lengths turn more slowly: 0 gives 2, 9 gives 1. Unsynced, a rate of 5 gives 1.1,
    // and the 0.1 keeps the sweep turning at rate 0.
    if (synced) return 2.0f - static_cast<float>(std::log10(syncLength + 1.0f));
    return rate / 5.0f + 0.1f;
}

float ModulationDisplay::Envelope(int i, float feedback, float speed) {
    const float si = speed * static_cast<float>(i);  // the product in single precision
    const double s = std::sin(si / 10.0);
    return static_cast<float>(feedback / 100.0 * s * s);
}

float ModulationDisplay::SquareSine(int i) {
    const float turns = 70.0f * static_cast<float>(i);
    const double s = std::sin(turns / 150.0);
    return static_cast<float>(s * s);
}

void ModulationDisplay::CreateDisplayBuffer(COpcodesBasis& table) {
    const bool synced = table.showParamValue(kSwitch) == 1.0f;
    const float s = speed(synced, table.showParamValue(kRate), table.showParamValue(kSyncLength));
    const float feedback = table.showParamValue(kFeedback);
    for (int i = 0; i < width(); ++i) {
        const float envelope = Envelope(i, feedback, s);
        curve0_[i] = envelope;
        curve1_[i] = envelope * SquareSine(i);
    }
}

}  // namespace phaser
