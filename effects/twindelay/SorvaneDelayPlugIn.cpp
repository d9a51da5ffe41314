/*
 * Takes values from the host, from typed text and from old chunks, and brings them into the
 * parameter table. Whatever changes a multiplier or a beat must also refresh that echo's stored
 * sync length, because the algorithm reads the length and not its two factors. The editor is told
 * of a time only while its echo runs free, and of a beat or multiplier only while it is synced.
 * Edit gestures arrive with control tags and are turned into parameter indices before they reach
 * the base class.
 */
#include "effects/twindelay/SorvaneDelayPlugIn.h"

#include <cmath>

#include "effects/shared/OldChunk.h"
#include "effects/shared/TempoSync.h"
#include "effects/shared/ValueText.h"

namespace UI_Lib {
const char* g_strPluginName = "Twindelay";
}

namespace twindelay {

SorvaneDelayPlugIn::SorvaneDelayPlugIn(audioMasterCallback audioMaster)
    : SorvanePlugInBasis(audioMaster, kUniqueID, kNumParams, kNumStored, kNumPrograms, kOldValues) {}

// Adding echo to an index works only while the enum keeps each pair adjacent. The multiplier is
// cut to a whole number first, so 3.7 counts as 3 beats' worth. Both factors are read from the
// table, so call this after the new value is stored.
void SorvaneDelayPlugIn::updateSyncLength(int echo) {
    const float multiplier = std::trunc(opcodes->showParamValue(kTmpSync1 + echo));
    const float beat = tempo::tempoValueTab[tempo::beatIndex(opcodes->showParamValue(kSyncBeat1 + echo))];
    opcodes->setParamValue(kSyncLength1 + echo, multiplier * beat);
}

void SorvaneDelayPlugIn::setParameter(int32_t index, float value) {
    if (!initialised_ || !opcodes) return;
    // Slots from kNumParams up carry plain values, not 0..1 host values. They pass through
    // heldParamValue and are stored as they are, without deriving anything.
    if (index >= kNumParams) {
        value = opcodes->heldParamValue(index, value);
        opcodes->setParamValue(index, value);
        tellEditor(index, value);
        return;
    }
    const bool synced[2] = {opcodes->showParamValue(kSwitch1) == 1.0f,
                            opcodes->showParamValue(kSwitch2) == 1.0f};
    opcodes->setParamValueZOV(index, value);
    switch (index) {
    case kTime1:
    case kTime2:
        // The table already holds the new time; only the editor is left out while the echo is
        // synced, since its time then comes from the note length.
        if (!synced[index - kTime1]) tellEditor(index, value);
        break;
    case kSyncBeat1:
    case kTmpSync1:
        // Refreshed even while the echo runs free, so that turning the switch on later finds the
        // current length in the table.
        updateSyncLength(0);
        if (synced[0]) tellEditor(index, value);
        break;
    case kSyncBeat2:
    case kTmpSync2:
        updateSyncLength(1);
        if (synced[1]) tellEditor(index, value);
        break;
    default:
        tellEditor(index, value);
        break;
    }
}

void SorvaneDelayPlugIn::getParameterDisplay(int32_t index, char* text) {
    if (!text) return;
    showValue(text, opcodes ? opcodes->showParamValue(index) : 0.0f, index == kSwitch1 || index == kSwitch2,
              index == kSyncBeat1 || index == kSyncBeat2);
}

bool SorvaneDelayPlugIn::string2parameter(int32_t index, char* text) {
    if (!text || !opcodes) return true;
    char buffer[kZovMaxDisplayLen];
    valuetext::commaToPoint(text, buffer, sizeof buffer);
    // The beat entry also gets the indices of the same echo's multiplier and sync length, and so
    // needs no update afterwards.
    if (index == kSyncBeat1 || index == kSyncBeat2) {
        const int echo = index - kSyncBeat1;
        typeBeat(index, buffer, kTmpSync1 + echo, kSyncLength1 + echo);
        return true;
    }
    typeNumber(index, buffer);
    // Must follow typeNumber, as the length is computed from the multiplier in the table.
    if (index == kTmpSync1) updateSyncLength(0);
    if (index == kTmpSync2) updateSyncLength(1);
    return true;
}

int32_t SorvaneDelayPlugIn::parameterOfTag(int32_t tag) const {
    const auto* gui = dynamic_cast<const SorvaneDelayEditor*>(guiEditor());
    // With no editor open the cast gives null and the answer is -1, which the two gesture methods
    // turn into false.
    return gui ? gui->parameterOfTag(tag) : -1;
}

bool SorvaneDelayPlugIn::beginEdit(int32_t tag) {
    const int32_t index = parameterOfTag(tag);
    // The qualified call reaches the base with an index; an unqualified one would come back here
    // and treat the index as a tag.
    return index >= 0 && SorvanePlugInBasis::beginEdit(index);
}

bool SorvaneDelayPlugIn::endEdit(int32_t tag) {
    const int32_t index = parameterOfTag(tag);
    return index >= 0 && SorvanePlugInBasis::endEdit(index);
}

// Reorders ten old values into the fourteen stored now. The old note value serves twice, as the
// switch and as the beat, and the old sync length also twice, as the free time and as the length
// itself.
void SorvaneDelayPlugIn::mapL5Chunk(void* data, int32_t size, bool isProgram) {
    oldchunk::OldProgram old[oldchunk::kMaxPrograms];
    const int count = oldchunk::readOldPrograms(data, size, isProgram, kOldValues, numPrograms, old);
    for (int p = 0; p < count; ++p) {
        const float* v = old[p].values;
        const float values[kNumStored] = {
            v[1],                            // Feedback
            v[4],                            // Pan1
            v[5],                            // Pan2
            v[0],                            // Mix
            v[2] != 0.0f ? 1.0f : 0.0f,      // Switch1: an old note value of 0 is no sync
            v[3] != 0.0f ? 1.0f : 0.0f,      // Switch2
            v[8] / 120.0f,                   // Time1 host value from the old sync length
            v[9] / 120.0f,                   // Time2
            tempo::correctTempoSync(v[2]),   // SyncBeat1
            tempo::correctTempoSync(v[3]),   // SyncBeat2
            v[6],                            // TmpSync1
            v[7],                            // TmpSync2
            v[8],                            // sync length 1, plain
            v[9],                            // sync length 2, plain
        };
        // A single program lands in the current slot, a bank program in the slot of its own
        // number; a null slot is skipped.
        if (uint8_t* target = program(isProgram ? curProgram : p))
            oldchunk::writeProgram(target, values, kNumStored, old[p].name);
    }
}

}  // namespace twindelay

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster) {
    return sorvane::createSorvaneEffect<twindelay::SorvaneDelayPlugIn>(audioMaster);
}
