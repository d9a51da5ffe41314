#include "audio/processing/views/ProcessingViewsRegistration.h"

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/ProcessingRegistration.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/player/AudioStreamPlayer.h"

namespace lumetra {

namespace {

AudioStream* makeEnginePlayer(int32_t sampleRate, int32_t channels) { return createStreamPlayer(sampleRate, channels); }

// The framework sits below the engine's player: previews play through the player that the
// engine's library makes.
void registerPreviewPlayer() { PAudioProcess::installPlayerMaker(&makeEnginePlayer); }

} // namespace

RegistrationTable& audioProcessingViewsRegistrationTable()
{
    static RegistrationTable table("audio_processing_views", {&audioProcessingRegistrationTable(), &zovHostRegistrationTable()},
                                   {&registerPreviewPlayer});
    return table;
}

void registerAudioProcessingViews() { audioProcessingViewsRegistrationTable().run(); }

} // namespace lumetra
