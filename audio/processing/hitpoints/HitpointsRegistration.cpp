/*
 * Places the hitpoint classes after the audio processing table, whose PAudioAnalyze record
 * PHitpoint registers under. The table is built on first use, so other tables can name it as a
 * dependency at any time.
 */
#include "audio/processing/hitpoints/HitpointsRegistration.h"

#include "audio/processing/ProcessingRegistration.h"

namespace lumetra {

void registerMeanBufferClasses();
void registerWaveletFilterClasses();
void registerHitpointClasses();

RegistrationTable& audioHitpointsRegistrationTable()
{
    static RegistrationTable table("audio_hitpoints", {&audioProcessingRegistrationTable()},
                                   {&registerMeanBufferClasses, &registerWaveletFilterClasses, &registerHitpointClasses});
    return table;
}

void registerAudioHitpoints() { audioHitpointsRegistrationTable().run(); }

} // namespace lumetra
