#include "audio/processing/views/ProcessingViewsRegistration.h"

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/ProcessingRegistration.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/processes/ProcessesRegistration.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/PQuoravelTimeView.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/timepitch/TimePitchRegistration.h"
#include "mixer/MixerRegistration.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/windows/UController.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/player/AudioStreamPlayer.h"

namespace lumetra {

namespace {

AudioStream* makeEnginePlayer(int32_t sampleRate, int32_t channels) { return createStreamPlayer(sampleRate, channels); }

void suspendEventFlush(bool suspended) { UController::setFlushEventsBlocked(suspended); }

// The framework sits below the engine's player and the windows: previews play through the
// player that the engine's library makes and hold the controller's event flushing.
void registerPreviewPlayer()
{
    PAudioProcess::installPlayerMaker(&makeEnginePlayer);
    PAudioProcess::installFlushSwitch(&suspendEventFlush);
}

UView* makeGainView(PAudioWork&, PAudioSetup& setup) { return new PGainView(static_cast<PGainSetup*>(&setup)); }

UView* makeNormalizeView(PAudioWork&, PAudioSetup& setup)
{
    return new PNormalizeSetupView(static_cast<PNormalizeSetup*>(&setup));
}

UView* makeTimeStretchView(PAudioWork&, PAudioSetup& setup)
{
    return new PQuoravelTimeView(static_cast<PQuoravelTimeSetup*>(&setup));
}

// The setups these views draw are the ones the processes' createSetup makes.
void registerSetupViews()
{
    PAudioProcessDialog::registerSetupView("PGain", &makeGainView);
    PAudioProcessDialog::registerSetupView("PNormalize", &makeNormalizeView);
    PAudioProcessDialog::registerSetupView("PQuoravelTimeProcess", &makeTimeStretchView);
}

} // namespace

RegistrationTable& audioProcessingViewsRegistrationTable()
{
    static RegistrationTable table("audio_processing_views",
                                   {&audioProcessingRegistrationTable(), &audioProcessesRegistrationTable(), &audioTimePitchRegistrationTable(),
                                    &zovHostRegistrationTable(), &mixerRegistrationTable(),
                                    &controlsRegistrationTable()},
                                   {&registerPreviewPlayer, &registerProcessDialogClasses,
                                    &registerLevelSetupViewClasses, &registerTimeStretchViewClasses, &registerSetupViews});
    return table;
}

void registerAudioProcessingViews() { audioProcessingViewsRegistrationTable().run(); }

} // namespace lumetra
