#include "project/export/views/tests/OptionViewsScene.h"

#include "platform/raster/Fonts.h"
#include "project/export/views/POptionDialog.h"
#include "ui/controls/UDialog.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {

namespace {

void beginSession(lumetra::UModalDialog* dialog)
{
    dialog->setPosition(UPoint(40, 60));
    dialog->show();
    UController::getController()->beginModalSession(dialog);
    settleScene();
}

void endSession(lumetra::UModalDialog* dialog)
{
    UController* controller = UController::getController();
    controller->endModalSession(dialog);
    if (controller->getDesktop()->containsWindow(dialog))
        controller->getDesktop()->removeWindow(dialog);
    dialog->release();
}

} // namespace

SceneSchemes::SceneSchemes()
{
    raster::setTestFontMode(true);
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
}

SceneSchemes::~SceneSchemes()
{
    UScheme::resetSchemes();
    raster::setTestFontMode(false);
}

void settleScene()
{
    if (UController* controller = UController::getController())
        for (int i = 0; i < 12; ++i)
            controller->runOnce();
}

PcmOptionsScene::PcmOptionsScene(bool withIncludeAndImport) : engine_(new WaveEngine)
{
    engine_->setMaxChannels(kSceneMaxChannels);
    engine_->setNumChannels(2);
    engine_->setSplit(true);
    engine_->setSampleSize(kSceneSampleSize);
    engine_->setSampleRate(kSceneRate);
    engine_->setAutomation(true);
    engine_->setEffects(false);
    engine_->setImportToPool(true);
    engine_->setImportToTrack(false);
    auto* view = static_cast<UView*>(engine_->createOptionsView(withIncludeAndImport));
    dialog_ = new lumetra::UModalDialog(URect(0, 0, view->getFrame().getWidth(), view->getFrame().getHeight()), 0,
                                        "Options");
    dialog_->addChild(view);
    beginSession(dialog_);
}

PcmOptionsScene::~PcmOptionsScene()
{
    endSession(dialog_);
    engine_->release();
}

OggOptionsScene::OggOptionsScene() : engine_(new OggEngine)
{
    engine_->setQuality(0.5f);
    engine_->setNumChannels(1);
    engine_->setSampleRate(22050);
    engine_->setAutomation(true);
    engine_->setEffects(false);
    auto* view = static_cast<UView*>(engine_->createOptionsView(true));
    dialog_ = new lumetra::UModalDialog(URect(0, 0, view->getFrame().getWidth(), view->getFrame().getHeight()), 0,
                                        "Options");
    dialog_->addChild(view);
    beginSession(dialog_);
}

OggOptionsScene::~OggOptionsScene()
{
    endSession(dialog_);
    engine_->release();
}

ID3DialogScene::ID3DialogScene() : engine_(new WaveEngine)
{
    tag_.title.assign(kSceneTitle);
    tag_.artist.assign(kSceneArtist);
    tag_.year = kSceneYear;
    tag_.genre = uint8_t(kSceneGenre);
    tag_.insert = true;
    dialog_ = new POptionDialog(static_cast<UView*>(tag_.createView()), &result_, engine_);
    beginSession(dialog_);
}

ID3DialogScene::~ID3DialogScene()
{
    endSession(dialog_);
    engine_->release();
}

} // namespace lumetra::testing
