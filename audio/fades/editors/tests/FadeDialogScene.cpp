/*
 * Builds a one-event audio project around a generated sine file, opens its fade-in dialog and
 * captures what the screen shows. The constructor writes the file and links clip, event, node,
 * root and context; the destructor takes them down again. showFadeDialog keeps such a project
 * alive on its stack while the controller draws and then closes the dialog.
 */
#include "audio/fades/editors/tests/FadeDialogScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"

#include <cmath>
#include <vector>

namespace lumetra::testing {

struct FadeDialogProject::Parts {
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    PAudioClip* clip = nullptr;
    // Not released by the destructor: the reference goes to the node with addEvent.
    MAudioEvent* event = nullptr;
    MContext* context = nullptr;
};

FadeDialogProject::FadeDialogProject(const std::string& folder) : parts_(new Parts)
{
    resetAudioEditHooks();
    const std::string file = folder + "/FadeScene.wav";
    std::vector<int16_t> samples;
    // Interleaved stereo, 88200 samples in all: 9 cycles on channel 0 and 13 on channel 1, so the
    // channels differ. The peak of 26000 fits int16_t.
    for (int32_t i = 0; i < 44100; ++i)
        for (int32_t c = 0; c < 2; ++c)
            samples.push_back(int16_t(std::lround(26000.0 * std::sin(2.0 * M_PI * (9 + 4 * c) * i / 44100.0))));
    test::writeAudio(file, 2, samples);
    test::Ref<FNPath> where(new FNPath(file.c_str(), kPathFile));
    parts_->clip = new PAudioClip(where.get());
    if (PAudioImage* image = parts_->clip->getImage(true))
        image->getImage()->build(0, 0);
    parts_->root = new MRoot(nullptr, "Tracks");
    parts_->root->setFlag(MRoot::kUnattached, false);
    parts_->root->setLength(600.0);
    parts_->node = new MListNode("Audio 1");
    parts_->node->setRoot(parts_->root);
    parts_->event = new MAudioEvent(parts_->clip);
    parts_->event->setStart(1.0);
    parts_->event->setOffset(0.0);
    parts_->event->setLength(44100.0);
    parts_->event->setDescription("Strings");
    parts_->node->addEvent(parts_->event);
    // A quarter of the 44100 frames, so the fade spans 2.25 cycles of channel 0 and 3.25 of
    // channel 1.
    parts_->event->setFadeInLength(11025.0);
    parts_->context = new MContext(parts_->root, parts_->node);
}

FadeDialogProject::~FadeDialogProject()
{
    // The clip before the project it was placed in.
    parts_->context->release();
    parts_->clip->release();
    parts_->node->release();
    MProject::resetForTesting();
    parts_->root->release();
    resetAudioEditHooks();
    delete parts_;
}

PFadeEditor* FadeDialogProject::openDialog()
{
    return new PFadeEditor(parts_->event, parts_->context, PFadeEditor::kFadeIn);
}

raster::PixelMap showFadeDialog(const std::string& folder, const std::function<raster::PixelMap()>& screen)
{
    FadeDialogProject project(folder);
    PFadeEditor* dialog = project.openDialog();
    dialog->show();
    UController* controller = UController::getController();
    // A fixed number of turns, with no check that drawing has finished.
    for (int i = 0; i < 30; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), dialog);
    dialog->close();
    // These turns follow the close while the event and context still exist; the project is
    // destroyed only on return.
    for (int i = 0; i < 5; ++i)
        controller->runOnce();
    return shown;
}

} // namespace lumetra::testing
