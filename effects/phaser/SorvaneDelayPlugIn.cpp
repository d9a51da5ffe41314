/*
 * Carries values between the host, the parameter table and the editor. A change goes into the
 * table first, then the derived sync length is brought up to date if one of its factors changed,
 * and the editor is told last. Typed text and chunks of the older generation end in the same table
 * layout.
 */
#include "effects/phaser/SorvaneDelayPlugIn.h"

#include "effects/shared/OldChunk.h"
#include "effects/shared/TempoSync.h"
#include "effects/shared/ValueText.h"

namespace UI_Lib {
const char* g_strPluginName = "Phaser";
}

namespace phaser {

SorvaneDelayPlugIn::SorvaneDelayPlugIn(audioMasterCallback audioMaster)
    : SorvanePlugInBasis(audioMaster, kUniqueID, kNumParams, kNumStored, kNumPrograms, kOldValues) {}

// Must run after either factor is written. A multiplier of 3 on a note value of one quarter note
// gives a length of 3.
void SorvaneDelayPlugIn::updateSyncLength() {
    opcodes->setParamValue(kSyncLength, opcodes->showParamValue(kTmpSync) *
                                            tempo::tempoValueTab[tempo::beatIndex(opcodes->showParamValue(kSyncBeat))]);
}

// Does nothing until the effect is initialised. An index past the host parameters is the sync
// length, which comes as a plain value and is passed through heldParamValue before it is stored.
void SorvaneDelayPlugIn::setParameter(int32_t index, float value) {
    if (!initialised_ || !opcodes) return;
    if (index >= kNumParams) {
        value = opcodes->heldParamValue(index, value);
        opcodes->setParamValue(index, value);
        tellEditor(index, value);
        return;
    }
    // Rate and note value share the editor's rate controls, so the editor hears only of the one in
    // use. A rate set while synced still reaches the table, and the editor fetches it when sync
    // goes off.
    const bool synced = opcodes->showParamValue(kSwitch) == 1.0f;
    opcodes->setParamValueZOV(index, value);
    if (index == kSyncBeat || index == kTmpSync) {
        updateSyncLength();
        if (synced) tellEditor(index, value);
    } else if (index == kRate) {
        if (!synced) tellEditor(index, value);
    } else {
        tellEditor(index, value);
    }
}

void SorvaneDelayPlugIn::getParameterDisplay(int32_t index, char* text) {
    if (!text) return;
    showValue(text, opcodes ? opcodes->showParamValue(index) : 0.0f, index == kSwitch, index == kSyncBeat);
}

// Returns true in all cases, even without text or table. A decimal comma is accepted: 0,5 is read
// as 0.5.
bool SorvaneDelayPlugIn::string2parameter(int32_t index, char* text) {
    if (!text || !opcodes) return true;
    char buffer[kZovMaxDisplayLen];
    valuetext::commaToPoint(text, buffer, sizeof buffer);
    if (index == kSyncBeat) {
        typeBeat(kSyncBeat, buffer, kTmpSync, kSyncLength);
        return true;
    }
    typeNumber(index, buffer);
    // typeNumber gets only the multiplier's index, so the length is renewed here; typeBeat is
    // given the indices of all three values.
    if (index == kTmpSync) updateSyncLength();
    return true;
}

void SorvaneDelayPlugIn::mapL5Chunk(void* data, int32_t size, bool isProgram) {
    oldchunk::OldProgram old[oldchunk::kMaxPrograms];
    const int count = oldchunk::readOldPrograms(data, size, isProgram, kOldValues, numPrograms, old);
    for (int p = 0; p < count; ++p) {
        const float* v = old[p].values;
        // An old value of 0.2 meant 1 Hz and becomes 0.9 / 4.9, about 0.184. Old rates under 0.1
        // Hz come out negative and are held at 0, today's slowest rate.
        const float rate = (5.0f * v[1] - 0.1f) / 4.9f;  // old 0-5 Hz onto today's 0.1-5 Hz
        const float values[kNumStored] = {
            v[2],                                // Feedback
            v[3],                                // Stereo
            v[4] != 0.0f ? 1.0f : 0.0f,          // Switch: an old note value of 0 is no sync
            rate < 0.0f ? 0.0f : rate,           // Rate
            tempo::correctTempoSync(v[4]),       // SyncBeat
            v[5],                                // TmpSync
            1.0f,                                // Output
            v[0],                                // Mix
            v[6],                                // sync length, plain
        };
        // A single program replaces the current one; a bank fills the programs from 0 up. A
        // program that isn't there is skipped.
        if (uint8_t* target = program(isProgram ? curProgram : p))
            oldchunk::writeProgram(target, values, kNumStored, old[p].name);
    }
}

}  // namespace phaser

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster) {
    return sorvane::createSorvaneEffect<phaser::SorvaneDelayPlugIn>(audioMaster);
}
