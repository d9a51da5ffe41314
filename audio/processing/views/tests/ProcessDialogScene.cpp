/*
 * Builds audio processes with fixed settings over a generated clip, runs their dialogs modally and
 * returns what the screen showed. A show function makes its process and hands it to captureDialog,
 * which gives runShownDialog a step; a Stepper then calls that step by posting itself one message
 * after another, since the caller is held inside runDialog meanwhile. The other way to a picture,
 * paintedFrom, takes a dialog's views apart and draws them one by one, for comparison with a
 * capture. The scene builders leave one reference of their object to the caller.
 */
#include "audio/processing/views/tests/ProcessDialogScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/signal/PConvolution.h"
#include "audio/processing/shaping/PAudioMerger.h"
#include "audio/processing/shaping/PChannelProcesses.h"
#include "audio/processing/shaping/PEcho.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "audio/processing/shaping/PFadeProcess.h"
#include "audio/processing/shaping/PNoiseGate.h"
#include "audio/fades/MInterpolator.h"
#include "audio/images/AudioImage.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <chrono>
#include <cmath>

namespace lumetra::testing {

namespace {

// A dialog still open this long after it showed is cancelled.
constexpr auto kLongest = std::chrono::seconds(30);

// Each handled message is one pass and posts the next, so the chain lives only as long as
// handleMessage keeps reposting.
class Stepper : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        // Until a process dialog is the modal window, the message is only posted again and pass
        // stays 0, so pass 0 is the first one that sees the dialog.
        UWindow* shown = UController::getController()->getDesktop()->getModalDialog();
        auto* dialog = dynamic_cast<PAudioProcessDialog*>(shown);
        if (!dialog) {
            FMessenger::getMessenger()->post(this, new FMessage("Step"));
            return true;
        }
        // The time limit runs from the first sight of the dialog, so a slow start-up before it
        // does not count.
        if (pass == 0)
            shownAt = std::chrono::steady_clock::now();
        // Checked before the step, which is therefore not called again once time is up. Nothing is
        // reposted after the close.
        if (std::chrono::steady_clock::now() - shownAt > kLongest) {
            forced = true;
            if (PAudioProcessDialogModel* model = dialog->getModel())
                model->press(PAudioProcessDialogModel::kTagCancel);
            dialog->close();
            return true;
        }
        // The step gets the old pass number. Answering true ends the chain and with it the time
        // check, so a step must have set the dialog closing before it answers true, as
        // captureDialog does with Cancel.
        if ((*step)(*dialog, pass++)) {
            finished = true;
            return true;
        }
        FMessenger::getMessenger()->post(this, new FMessage("Step"));
        return true;
    }
    // Borrowed from the caller of runShownDialog, whose reference outlasts the modal run.
    const DialogStep* step = nullptr;
    int32_t pass = 0;
    bool finished = false;
    bool forced = false;
    std::chrono::steady_clock::time_point shownAt;
};

} // namespace

bool runShownDialog(PAudioWork& work, int32_t flags, const DialogStep& step, bool* finished, bool* forced)
{
    installToolkitProcessDialogs();
    Stepper stepper;
    stepper.step = &step;
    // Posted before runDialog, which does not come back until the dialog is done; the message
    // waits in the queue for the modal loop.
    FMessenger::getMessenger()->post(&stepper, new FMessage("Step"));
    const bool answer = work.runDialog(flags);
    // The stepper is a local object, and a step may still be queued, for example when the work
    // answered without a process dialog ever showing. Cancelling it keeps the messenger from
    // calling a destroyed target.
    FMessenger::getMessenger()->cancelPosted(&stepper, nullptr);
    PAudioProcessDialogModel::installFace(nullptr);
    if (finished)
        *finished = stepper.finished;
    if (forced)
        *forced = stepper.forced;
    return answer;
}

PAudioClip* sceneClip(const std::string& folder)
{
    // Two interleaved channels of 88200 frames, 176400 floats in all.
    std::vector<float> samples(size_t(2 * 88200));
    // The integer division gives both samples of a frame the same value: samples 6 and 7 belong to
    // frame 3 and both hold 0.5 * sin(0.1875). At 0.0625 radians a frame the tone is about 439 Hz.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i / 2) * 0.0625));
    return test::floatClip(folder + "/Scene.wav", 2, 44100.0, samples);
}

namespace {

// The work's dialog, expanded by its "More..." button when asked, captured once drawn.
raster::PixelMap captureDialog(PAudioWork& work, bool expand, const std::function<raster::PixelMap()>& screen)
{
    // A placeholder that is returned as it is when the run ends before the capture; its 1 by 1
    // size then fails the callers' size checks.
    raster::PixelMap shown(1, 1, 32);
    runShownDialog(work, 0, [&](PAudioProcessDialog& dialog, int32_t pass) -> bool {
        if (pass == 0) {
            if (expand) {
                // Raising the value to its maximum stands in for a click. It happens on pass 0, so
                // the eleven passes that follow can lay out and draw the expanded window before
                // pass 12 captures it.
                UControl* more = dialog.getControl(PAudioProcessDialogModel::kTagMore);
                more->getValue()->changeValue(more->getValue()->getMax());
            }
            return false;
        }
        // A few passes to draw, then the picture and Cancel.
        if (pass < 12)
            return false;
        // The picture has to be taken before Cancel, which brings the window down.
        shown = contentOf(screen(), &dialog);
        UControl* cancel = dialog.getControl(PAudioProcessDialogModel::kTagCancel);
        cancel->getValue()->changeValue(cancel->getValue()->getMax());
        return true;
    });
    return shown;
}

} // namespace

raster::PixelMap showGainDialog(PAudioClip* clip, const std::function<raster::PixelMap()>& screen)
{
    test::Ref<PGain> gain(new PGain);
    // -6 dB as a linear factor: 10^(-0.3), about 0.501.
    gain->setFactor(std::pow(10.0, -6.0 / 20.0));
    gain->setSource(clip);
    gain->setStart(0);
    gain->setLength(88200);
    return captureDialog(*gain, true, screen);
}

raster::PixelMap showTimeStretchDialog(PAudioClip* clip, const std::function<raster::PixelMap()>& screen)
{
    test::Ref<PQuoravelTimeProcess> stretch(new PQuoravelTimeProcess);
    stretch->setFactor(1.2f);
    stretch->setSource(clip);
    stretch->setStart(0);
    stretch->setLength(88200);
    return captureDialog(*stretch, false, screen);
}

namespace {

// Draws view with its top left corner at origin, in dialog coordinates, then its children over it
// by recursion. The children are taken out first, so that each drawing holds one view alone and a
// parent never covers what lies inside it.
void paintParts(UView* view, const UPoint& origin, ScratchDialog& scratch, raster::PixelMap& expected,
                const UControl* defaultButton)
{
    std::vector<UView*> children;
    // A set of radio switches is one control: its buttons are drawn with it.
    if (!dynamic_cast<URadioGroupControl*>(view))
        view->getChildren(children);
    // For a pane the base class's removeChild is named outright, which passes over the pane's own
    // version and leaves its list of pages as it was.
    const bool pane = dynamic_cast<UMultiPane*>(view) != nullptr;
    for (UView* child : children) {
        if (pane) {
            // Out of the tree only: the pane's list keeps its reference, the drawing takes one.
            child->retain();
            view->UView::removeChild(child);
        } else {
            // A removed child's reference comes back to the caller.
            view->removeChild(child);
        }
    }
    // Children sit in the view's content area (a frame's lies inside its border).
    const UPoint content(origin.x + view->getBounds().left, origin.y + view->getBounds().top);
    // With no parent left to offset it, the view's frame must itself carry the dialog position;
    // the size is unchanged. For an origin of (10, 20), bounds starting at (2, 2) and a child
    // framed at (5, 5), content is (12, 22) and the child is drawn at (17, 27).
    URect at = view->getFrame();
    at.moveTo(origin);
    view->setFrame(at, false);
    // Worked out, like content, before paintAlone takes over a reference to the view; nothing
    // below reads the view again. The scratch dialog must name the same default button, or that
    // button could be drawn in its ordinary look.
    const bool isDefault = view == defaultButton;
    scratch.paintAlone(view, expected, [isDefault](lumetra::UModalDialog& d, UView& shown) {
        if (isDefault)
            d.setDefaultButton(static_cast<UControl*>(&shown));
    });
    for (UView* child : children) {
        const URect place = child->getFrame();
        paintParts(child, UPoint(content.x + place.left, content.y + place.top), scratch, expected, defaultButton);
    }
}

} // namespace

raster::PixelMap paintedFrom(PAudioProcessDialog* dialog, ui::WindowServer& server,
                             const std::function<raster::PixelMap()>& screen)
{
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(server, W, H, PAudioProcessDialog::kStyle, screen);
    // Asked for while the dialog still has its views. Later it is only compared as a pointer.
    const UControl* defaultButton = dialog->getDefaultButton();
    std::vector<UView*> children;
    // The loop walks this separate list, so removing children from the dialog does not disturb it.
    // Afterwards the dialog is empty but still belongs to the caller.
    dialog->getChildren(children);
    for (UView* child : children) {
        dialog->removeChild(child);
        const URect place = child->getFrame();
        paintParts(child, UPoint(place.left, place.top), scratch, expected, defaultButton);
    }
    return expected;
}

PQuoravelPitchProcess* scenePitchShift(PAudioClip* clip, int32_t page)
{
    auto* pitch = new PQuoravelPitchProcess;
    pitch->setSource(clip);
    pitch->setStart(0);
    pitch->setLength(88200);
    pitch->setRoot(48);
    pitch->setMultiShift(1);
    pitch->setVoiceCount(3);
    pitch->setVoice(0, 4, 0, 100);
    pitch->setVoice(1, 7, 0, 80);
    pitch->setVoice(2, 12, 0, 60);
    // The local reference is given back as soon as setCurve has the curve, so from then on its
    // life depends on the process.
    auto* curve = new MLinearInterpolator;
    curve->setRanges(0.0, 1.0, 0.0, 1.0);
    curve->addPoint(MPoint(0.0, 0.5));
    curve->addPoint(MPoint(0.5, 0.75));
    curve->addPoint(MPoint(1.0, 0.5));
    pitch->setCurve(curve);
    curve->release();
    pitch->setCurveRange(12);
    pitch->setPage(page);
    return pitch;
}

raster::PixelMap showPitchShiftDialog(PAudioClip* clip, int32_t page, const std::function<raster::PixelMap()>& screen)
{
    test::Ref<PQuoravelPitchProcess> pitch(scenePitchShift(clip, page));
    // The waveform's image made first, so that the first drawing has it.
    if (PAudioImage* image = clip->getImage(true))
        if (AudioImage* data = image->getData())
            data->ensureComplete(true);
    return captureDialog(*pitch, false, screen);
}

PConvolution* sceneConvolution(PAudioClip* clip)
{
    CmStr where;
    FPath* file = clip->getFile(0);
    // Without a file, or when its folder cannot be copied, the impulse goes to the current
    // directory.
    const std::string folder = file && file->copyFolder(where) ? where.text() : ".";
    const std::string impulse = folder + "/Scene Hall.wav";
    std::vector<float> samples(size_t(2 * 22050));
    // The channels differ in level, decay and pitch, so exchanged channels would give another
    // picture. The left envelope falls from 0.8 to about 0.29 at frame 3000, the right from 0.6 to
    // about 0.22 at frame 5000.
    for (size_t i = 0; i < 22050; ++i) {
        const double n = double(i);
        samples[2 * i] = float(0.8 * std::exp(-n / 3000.0) * std::sin(n * 0.05));
        samples[2 * i + 1] = float(0.6 * std::exp(-n / 5000.0) * std::sin(n * 0.03));
    }
    test::writeFloatWave(impulse, 2, 44100.0, samples);
    auto* process = new PConvolution;
    process->setParameters({150.0, 0.8, 0.3, 0.2, 0.1, std::pow(10.0, -3.0 / 20.0), PConvolution::kStereo, 100.0, 70.0,
                            40.0});
    // The wave file is already written here, so the path names an existing file when the process
    // receives it.
    test::Ref<FNPath> path(new FNPath(impulse.c_str(), kPathFile));
    process->setImpulsePath(path.get());
    process->setSource(clip);
    process->setStart(0);
    process->setLength(88200);
    return process;
}

raster::PixelMap showConvolutionDialog(PAudioClip* clip, const std::function<raster::PixelMap()>& screen)
{
    test::Ref<PConvolution> convolution(sceneConvolution(clip));
    return captureDialog(*convolution, false, screen);
}

const char* shapingSceneName(ShapingScene scene)
{
    switch (scene) {
    case ShapingScene::echo: return "echo-dialog";
    case ShapingScene::phase: return "phase-dialog";
    case ShapingScene::stereo: return "stereo-dialog";
    case ShapingScene::gate: return "noise-gate-dialog";
    case ShapingScene::merge: return "merge-dialog";
    case ShapingScene::detection: return "detect-silence-dialog";
    case ShapingScene::fadeIn: return "fade-in-dialog";
    }
    return "";
}

PAudioWork* sceneShaping(PAudioClip* clip, ShapingScene scene)
{
    // Every scene's case must set this, because the lines after the switch use it unchecked. The
    // typed locals in the cases give access to setters the base class need not have.
    PAudioProcess* process = nullptr;
    switch (scene) {
    case ShapingScene::echo: {
        auto* echo = new PEcho;
        echo->setEchoTime(250);
        echo->setRelation(0.6);
        echo->setNormalizeBefore(false, 1.0);
        echo->setNormalizeAfter(true, std::pow(10.0, -1.0 / 20.0));
        process = echo;
        break;
    }
    case ShapingScene::phase: {
        auto* phase = new PPhaseReverse;
        phase->setMode(PPhaseReverse::kLeftChannel);
        process = phase;
        break;
    }
    case ShapingScene::stereo: {
        auto* stereo = new PStereoProcess;
        stereo->setMode(PStereoProcess::kMerge);
        process = stereo;
        break;
    }
    case ShapingScene::gate: {
        auto* gate = new PNoiseGate;
        gate->setThreshold(float(std::pow(10.0, -24.0 / 20.0)));
        gate->setAttackTime(5);
        gate->setOpeningTime(120);
        gate->setReleaseTime(40);
        gate->setLinked(true);
        process = gate;
        break;
    }
    case ShapingScene::merge: {
        auto* merger = new PAudioMerger;
        // The clip is merged with its own audio, so the scene needs no second file.
        merger->setClipboardAudio(clip->getAudio());
        merger->setRelation(0.35);
        process = merger;
        break;
    }
    case ShapingScene::detection: {
        auto* detection = new PEvtdetection;
        // A reference into the process: assigning fresh Parameters first drops whatever the new
        // object held, and the lines below then change chosen fields in place.
        PEvtdetection::Parameters& p = detection->parameters();
        p = PEvtdetection::Parameters();
        p.linked = 0;
        p.openThreshold = 300;
        p.closeThreshold = 150;
        p.minOpen = 200;
        p.minClose = 50;
        p.preRoll = 10;
        p.postRoll = 20;
        p.addEvent = true;
        p.addRegion = true;
        p.regionName = "Take";
        p.autoNumberStart = 3;
        process = detection;
        break;
    }
    case ShapingScene::fadeIn: {
        auto* fade = new PFadeIn;
        MInterpolator* curve = makeDefaultFadeCurve(true);
        fade->setCurve(curve);
        curve->release();
        process = fade;
        break;
    }
    }
    process->setSource(clip);
    process->setStart(0);
    // 66150 / 44100 is 1.5 s, so the last 22050 frames of the scene clip stay outside the range.
    process->setLength(66150);
    return process;
}

raster::PixelMap showShapingDialog(PAudioClip* clip, ShapingScene scene, const std::function<raster::PixelMap()>& screen)
{
    test::Ref<PAudioWork> work(sceneShaping(clip, scene));
    // The waveform's image made first, so that the first drawing has it.
    if (PAudioImage* image = clip->getImage(true))
        if (AudioImage* data = image->getData())
            data->ensureComplete(true);
    return captureDialog(*work, false, screen);
}

} // namespace lumetra::testing
