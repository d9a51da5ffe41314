/*
 * Gathers the registration functions of the audio units into one ordered table and runs that table
 * on request. The table also names the persistence, settings and playback tables as the ones it
 * builds on. Access goes through a function that creates the table at its first use, so another
 * layer can name this table as a prerequisite without relying on the order in which global objects
 * are constructed.
 */
#include "audio/AudioRegistration.h"

#include "model/playback/PlaybackRegistration.h"
#include "foundation/settings/SettingsRegistration.h"
#include "persistence/PersistenceRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerAudioStreamClasses();
// These functions are declared here by hand, not taken from the units' headers, so a misspelt or
// removed one shows up at link time and not when this code is compiled. A new unit needs two
// entries: a declaration here and a pointer in the table below. A declaration alone registers
// nothing.
void registerAudioFormatClasses();
void registerSampleRateConverterClasses();
void registerAudioConverterClasses();
void registerAudioAccessorClasses();
void registerAudioFileHandlerClasses();
void registerMetaHandlerClasses();
void registerAudioFileClasses();
void registerAudioClusterClasses();
void registerAudioMemoryStreamClasses();
void registerAudioRingStreamClasses();
void registerAudioManipStreamClasses();
void registerAudioAttributeClasses();
void registerCodecAttributesClasses();
void registerBroadcastAttributesClasses();
void registerAiffRexDataClasses();
void registerAIFFFileHandlerClasses();
void registerREX2FileHandlerClasses();
void registerSDIIFileHandlerClasses();
void registerWaveFileHandlerClasses();
void registerAudioSegmentClasses();
void registerMPEGAudioFrameHeaderClasses();
void registerID3v1TagClasses();
void registerAudioCoderStreamClasses();
void registerOggCoderStreamClasses();
void registerOggFileHandlerClasses();
void registerMPEGDecoderClass();
void registerMP3ProCodecClasses();
void registerMP3FileHandlerClasses();
void registerAC3FileHandlerClasses();

// Hands out a reference to the one table, so that registerAudio() and any table that lists this
// one as a prerequisite work on the same object.
RegistrationTable& audioRegistrationTable()
{
    // Built on the first call. The prerequisite tables come from calls in the initialiser, so they
    // are complete before this one is and are destroyed after it. The dependencies must stay free
    // of cycles: an accessor that led back here during construction would enter the initialisation
    // of the same static again, which is undefined behaviour.
    static RegistrationTable table("audio", {&persistenceRegistrationTable(), &settingsRegistrationTable(), &playbackRegistrationTable()},
                                   {
                                       &registerAudioStreamClasses,
                                       &registerAudioFormatClasses,
                                       &registerSampleRateConverterClasses,
                                       &registerAudioConverterClasses,
                                       &registerAudioAccessorClasses,
                                       &registerAudioFileHandlerClasses,
                                       &registerMetaHandlerClasses,
                                       &registerAudioFileClasses,
                                       &registerAudioClusterClasses,
                                       &registerAudioMemoryStreamClasses,
                                       &registerAudioRingStreamClasses,
                                       &registerAudioManipStreamClasses,
                                       &registerAudioAttributeClasses,
                                       &registerCodecAttributesClasses,
                                       &registerBroadcastAttributesClasses,
                                       &registerAiffRexDataClasses,
                                       // The start-up hooks register the handlers in this
                                       // order: AIFF, then REX2 (after AIFF by name),
                                       // then Sound Designer II, then Wave.
                                       &registerAIFFFileHandlerClasses,
                                       &registerREX2FileHandlerClasses,
                                       &registerSDIIFileHandlerClasses,
                                       &registerWaveFileHandlerClasses,
                                       &registerAudioSegmentClasses,
                                       &registerMPEGAudioFrameHeaderClasses,
                                       &registerID3v1TagClasses,
                                       &registerAudioCoderStreamClasses,
                                       &registerOggCoderStreamClasses,
                                       &registerOggFileHandlerClasses,
                                       &registerMPEGDecoderClass,
                                       &registerMP3ProCodecClasses,
                                       &registerMP3FileHandlerClasses,
                                       &registerAC3FileHandlerClasses,
                                   });
    return table;
}

// Keeps no state of its own, so what a repeated call does is decided by the table's run().
void registerAudio() { audioRegistrationTable().run(); }

} // namespace lumetra
