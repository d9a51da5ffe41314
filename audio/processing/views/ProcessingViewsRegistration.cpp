/*
 * Connects the offline processes to the player, the windows and the setup views, which lie above
 * them. Each maker function turns a process and its setup into the view that edits them, and
 * registerSetupViews() files the makers with the process dialog under process names. The
 * registration table names the tables this one depends on and the steps it adds itself. Running
 * that table is the single entry point, so a new view needs its maker, its line in
 * registerSetupViews() and, for a new view class, a class registration step in the table.
 */
#include "audio/processing/views/ProcessingViewsRegistration.h"

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/ProcessingRegistration.h"
#include "audio/processing/hitpoints/HitpointsRegistration.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/processes/PNormalize.h"
#include "audio/processing/processes/ProcessesRegistration.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/signal/SignalRegistration.h"
#include "audio/processing/views/PConvolutionView.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/PQuoravelPitchView.h"
#include "audio/processing/views/PQuoravelTimeView.h"
#include "audio/processing/views/PStripAudioClipViewer.h"
#include "audio/processing/views/PShapingViews.h"
#include "audio/processing/shaping/PAudioMerger.h"
#include "audio/processing/shaping/PChannelProcesses.h"
#include "audio/processing/shaping/PEcho.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/shaping/PFadeProcess.h"
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/FadeEditorsRegistration.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "audio/clips/PAudioClip.h"
#include "foundation/text/UTranslator.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/editing/views/EditingViewsRegistration.h"
#include "audio/fades/views/CurveViewsRegistration.h"
#include "audio/processing/tones/TonesRegistration.h"
#include "editors/midi/MidiEditorsRegistration.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/timepitch/TimePitchRegistration.h"
#include "audio/processing/shaping/ShapingRegistration.h"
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
    // The processes see only two function pointers, so their code needs neither the player nor
    // UController. The wrappers above are free functions without state, so the pointers stay valid
    // for the whole run.
    PAudioProcess::installPlayerMaker(&makeEnginePlayer);
    PAudioProcess::installFlushSwitch(&suspendEventFlush);
}

// The static_cast is unchecked: it relies on this maker being registered only for a process whose
// createSetup makes a PGainSetup. The same holds for every maker below that casts its setup this
// way.
UView* makeGainView(PAudioWork&, PAudioSetup& setup) { return new PGainView(static_cast<PGainSetup*>(&setup)); }

UView* makeNormalizeView(PAudioWork&, PAudioSetup& setup)
{
    return new PNormalizeSetupView(static_cast<PNormalizeSetup*>(&setup));
}

UView* makeTimeStretchView(PAudioWork&, PAudioSetup& setup)
{
    return new PQuoravelTimeView(static_cast<PQuoravelTimeSetup*>(&setup));
}

UView* makePitchShiftView(PAudioWork& work, PAudioSetup& setup)
{
    // Both casts are checked here, so a process or setup of another type reaches the view as null
    // instead of as a wrong pointer.
    return new PQuoravelPitchView(dynamic_cast<PQuoravelPitchProcess*>(&work), dynamic_cast<PQuoravelPitchSetup*>(&setup));
}

UView* makeConvolutionView(PAudioWork&, PAudioSetup& setup)
{
    return new PConvolutionView(static_cast<PConvolutionSetup*>(&setup));
}

UView* makeEchoView(PAudioWork& work, PAudioSetup& setup)
{
    // The view gets the process as well, seen through its PAProcessWithNormalize base; the pointer
    // is null for a process without that base.
    return new PEchoView(static_cast<PEchoSetup*>(&setup), dynamic_cast<PAProcessWithNormalize*>(&work));
}

UView* makePhaseView(PAudioWork&, PAudioSetup& setup) { return new PPhaseView(static_cast<PModeSetup*>(&setup)); }

// Phase and stereo share PModeSetup but have different views, so the setup's type alone could not
// select the view; the registered name does.
UView* makeStereoView(PAudioWork&, PAudioSetup& setup) { return new PStereoView(static_cast<PModeSetup*>(&setup)); }

UView* makeNoiseGateView(PAudioWork&, PAudioSetup& setup)
{
    return new PNoiseGateView(static_cast<PNoiseGateSetup*>(&setup));
}

UView* makeMergeView(PAudioWork&, PAudioSetup& setup) { return new PMergeView(static_cast<PMergeSetup*>(&setup)); }

UView* makeDetectionView(PAudioWork& work, PAudioSetup& setup)
{
    // The setup cast is unchecked while the process cast yields null on a mismatch, so only the
    // second tolerates a wrong pairing.
    return new PEvtDetectionView(static_cast<PEvtDetectionSetup*>(&setup), dynamic_cast<PEvtdetection*>(&work));
}

// The fade's curve editor over the range's audio: it edits the process's own curve, whose
// changes restart a running preview.
UView* makeFadeView(PAudioWork& work, PAudioSetup&)
{
    // The setup is ignored, because this editor works on the curve that the process itself holds.
    // Without a fade process or a curve there is nothing to edit and the result is null.
    auto* fade = dynamic_cast<PFadeProcess*>(&work);
    if (!fade)
        return nullptr;
    MInterpolator* curve = fade->getCurve();
    if (!curve)
        return nullptr;
    auto* view = new PFadeEditView(work.getSource(), curve, fade->getEditorKind(), true);
    // getCurve() hands over a reference, given back here only after the view has been constructed
    // with the curve. Any new early return between the two has to release it as well.
    curve->release();
    // The view gets the work's source clip above and the work's range here, so that it shows the
    // audio the fade will apply to.
    view->setStart(work.getStart());
    view->setLength(work.getLength());
    view->setMinPoints(3);
    view->setShowDry(true);
    view->setName(work.getName().text());
    return view;
}

// The setups these views draw are the ones the processes' createSetup makes.
void registerSetupViews()
{
    // The string is the only link between a process and its maker. The compiler checks neither its
    // spelling nor that the maker's cast fits the setup, so a process whose createSetup changes
    // type needs its maker changed with it.
    PAudioProcessDialog::registerSetupView("PGain", &makeGainView);
    PAudioProcessDialog::registerSetupView("PNormalize", &makeNormalizeView);
    PAudioProcessDialog::registerSetupView("PQuoravelTimeProcess", &makeTimeStretchView);
    PAudioProcessDialog::registerSetupView("PQuoravelPitchProcess", &makePitchShiftView);
    PAudioProcessDialog::registerSetupView("PConvolution", &makeConvolutionView);
    PAudioProcessDialog::registerSetupView("PEcho", &makeEchoView);
    PAudioProcessDialog::registerSetupView("PPhaseReverse", &makePhaseView);
    PAudioProcessDialog::registerSetupView("PStereoProcess", &makeStereoView);
    PAudioProcessDialog::registerSetupView("PNoiseGate", &makeNoiseGateView);
    PAudioProcessDialog::registerSetupView("PAudioMerger", &makeMergeView);
    PAudioProcessDialog::registerSetupView("PEvtdetection", &makeDetectionView);
    PAudioProcessDialog::registerSetupView("PFadeProcess", &makeFadeView);
}

} // namespace

RegistrationTable& audioProcessingViewsRegistrationTable()
{
    // Built on the first call. The tables it depends on are fetched inside the initializer, so
    // they are constructed before this one whatever the order of the source files. None of their
    // functions may call this one in turn: re-entering the initialization of a local static is
    // undefined.
    static RegistrationTable table("audio_processing_views",
                                   {&audioProcessingRegistrationTable(), &audioProcessesRegistrationTable(), &audioTimePitchRegistrationTable(),
                                    &audioHitpointsRegistrationTable(),
                                    &zovHostRegistrationTable(), &mixerRegistrationTable(),
                                    &controlsRegistrationTable(), &audioTonesRegistrationTable(),
                                    &midiEditorsRegistrationTable(), &audioEditingViewsRegistrationTable(),
                                    &curveViewsRegistrationTable(),
                                    &audioSignalRegistrationTable(), &audioShapingRegistrationTable(),
                                    &fadeEditorsRegistrationTable()},
                                   {&registerPreviewPlayer, &registerProcessDialogClasses,
                                    &registerLevelSetupViewClasses, &registerTimeStretchViewClasses, &registerPitchShiftViewClasses,
                                    &registerConvolutionViewClasses, &registerShapingViewClasses,
                                    &registerStripAudioClipViewerClasses,
                                    &registerSetupViews});
    return table;
}

void registerAudioProcessingViews() { audioProcessingViewsRegistrationTable().run(); }

} // namespace lumetra
