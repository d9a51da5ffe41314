#include "audio/processing/views/tests/ProcessDialogScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UControl.h"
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

class Stepper : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        UWindow* shown = UController::getController()->getDesktop()->getModalDialog();
        auto* dialog = dynamic_cast<PAudioProcessDialog*>(shown);
        if (!dialog) {
            FMessenger::getMessenger()->post(this, new FMessage("Step"));
            return true;
        }
        if (pass == 0)
            shownAt = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - shownAt > kLongest) {
            forced = true;
            if (PAudioProcessDialogModel* model = dialog->getModel())
                model->press(PAudioProcessDialogModel::kTagCancel);
            dialog->close();
            return true;
        }
        if ((*step)(*dialog, pass++)) {
            finished = true;
            return true;
        }
        FMessenger::getMessenger()->post(this, new FMessage("Step"));
        return true;
    }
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
    FMessenger::getMessenger()->post(&stepper, new FMessage("Step"));
    const bool answer = work.runDialog(flags);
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
    std::vector<float> samples(size_t(2 * 88200));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i / 2) * 0.0625));
    return test::floatClip(folder + "/Scene.wav", 2, 44100.0, samples);
}

namespace {

// The work's dialog, expanded by its "More..." button when asked, captured once drawn.
raster::PixelMap captureDialog(PAudioWork& work, bool expand, const std::function<raster::PixelMap()>& screen)
{
    raster::PixelMap shown(1, 1, 32);
    runShownDialog(work, 0, [&](PAudioProcessDialog& dialog, int32_t pass) -> bool {
        if (pass == 0) {
            if (expand) {
                UControl* more = dialog.getControl(PAudioProcessDialogModel::kTagMore);
                more->getValue()->changeValue(more->getValue()->getMax());
            }
            return false;
        }
        // A few passes to draw, then the picture and Cancel.
        if (pass < 12)
            return false;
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

} // namespace lumetra::testing
