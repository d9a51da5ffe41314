/*
 * Builds a small audio project, opens the crossfade dialog on it and returns a picture of the
 * dialog. The constructor writes two sine files and wraps them in clips, events, a track node and
 * a context, and openDialog hands the first event and that context to a new editor.
 * showCrossFadeDialog runs the controller by hand so that the dialog can draw before the capture.
 * The project has to outlive the dialog, which works on its events.
 */
#include "audio/fades/editors/tests/CrossFadeDialogScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"

#include <cmath>
#include <vector>

namespace lumetra::testing {

struct CrossFadeDialogProject::Parts {
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    PAudioClip* clips[2] = {};
    MAudioEvent* events[2] = {};
    MContext* context = nullptr;
};

CrossFadeDialogProject::CrossFadeDialogProject(const std::string& folder) : parts_(new Parts)
{
    resetAudioEditHooks();
    for (int32_t k = 0; k < 2; ++k) {
        const std::string file = folder + (k == 0 ? "/CrossLeft.wav" : "/CrossRight.wav");
        std::vector<int16_t> samples;
        // Samples are interleaved by channel. The sines make 7 and 10 cycles per second in the
        // left file and 12 and 15 in the right one, so no two channels look alike.
        for (int32_t i = 0; i < 44100; ++i)
            for (int32_t c = 0; c < 2; ++c)
                samples.push_back(
                    int16_t(std::lround((k == 0 ? 26000.0 : 15000.0) * std::sin(2.0 * M_PI * (7 + 5 * k + 3 * c) * i / 44100.0))));
        test::writeAudio(file, 2, samples);
        test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
        parts_->clips[k] = new PAudioClip(where.get());
        if (PAudioImage* image = parts_->clips[k]->getImage(true))
            image->getImage()->build(0, 0);
    }
    parts_->root = new MRoot(nullptr, "Tracks");
    parts_->root->setFlag(MRoot::kUnattached, false);
    parts_->root->setLength(600.0);
    parts_->node = new MListNode("Audio 1");
    parts_->node->setRoot(parts_->root);
    const double starts[2] = {1.0, 1.5};
    const char* names[2] = {"Strings", "Brass"};
    // At 44100 frames per second the first event runs from 1.0 to 1.75 s and the second from 1.5
    // to 2.4 s. The second skips 4410 frames and ends exactly with its clip: 4410 + 39690 = 44100.
    for (int32_t k = 0; k < 2; ++k) {
        parts_->events[k] = new MAudioEvent(parts_->clips[k]);
        parts_->events[k]->setStart(starts[k]);
        parts_->events[k]->setOffset(k == 0 ? 0.0 : 4410.0);
        parts_->events[k]->setLength(k == 0 ? 33075.0 : 39690.0);
        parts_->events[k]->setDescription(names[k]);
        parts_->node->addEvent(parts_->events[k]);
    }
    auto* crossfade = new MCrossFade(parts_->events[1]);
    parts_->events[0]->setCrossFade(crossfade);
    crossfade->release();
    parts_->context = new MContext(parts_->root, parts_->node);
}

CrossFadeDialogProject::~CrossFadeDialogProject()
{
    // The crossfade was built on the second event, so it is detached while both events still
    // exist.
    parts_->events[0]->setCrossFade(nullptr);
    parts_->context->release();
    for (PAudioClip* clip : parts_->clips)
        clip->release();
    parts_->node->release();
    MProject::resetForTesting();
    parts_->root->release();
    resetAudioEditHooks();
    delete parts_;
}

PCrossFadeEditor* CrossFadeDialogProject::openDialog()
{
    auto* dialog = new PCrossFadeEditor(parts_->events[0], parts_->context, nullptr);
    if (PCrossFadeEditView* view = dialog->getCurvesView()) {
        UValue* power = view->getEqualPowerBox()->getValue();
        power->changeValue(power->getMax());
    }
    return dialog;
}

raster::PixelMap showCrossFadeDialog(const std::string& folder, const std::function<raster::PixelMap()>& screen)
{
    CrossFadeDialogProject project(folder);
    PCrossFadeEditor* dialog = project.openDialog();
    dialog->show();
    UController* controller = UController::getController();
    // Nothing is drawn unless the controller runs, so the capture waits for these rounds. The
    // rounds after close run while the project is still alive.
    for (int i = 0; i < 30; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), dialog);
    dialog->close();
    for (int i = 0; i < 5; ++i)
        controller->runOnce();
    return shown;
}

} // namespace lumetra::testing
