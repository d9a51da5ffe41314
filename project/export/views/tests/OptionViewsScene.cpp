/*
 * Puts the export engines' option views on screen with fixed settings, so that a test can take a
 * picture of a known state. A scene's constructor sets up its engine or tag first, builds the view
 * and dialog from it, begins a modal session and lets the controller run; its destructor ends the
 * session and then releases the engine. A UController must exist before a scene is built, because
 * the session is begun on it, and a SceneSchemes around the scene supplies the test fonts and
 * schemes.
 */
#include "project/export/views/tests/OptionViewsScene.h"

#include "platform/raster/Fonts.h"
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "project/export/views/PAC3OptionDialog.h"
#include "project/export/views/POptionDialog.h"
#include "ui/controls/UDialog.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra::testing {

namespace {

// Settling comes last, so the controller has had its turns with the modal dialog by the time a
// scene's constructor returns and a test takes its picture.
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
    // Ending the session may already have taken the window off the desktop, so it is removed only
    // if it is still there, and before the reference is dropped.
    if (controller->getDesktop()->containsWindow(dialog))
        controller->getDesktop()->removeWindow(dialog);
    dialog->release();
}

// The engine's options view in a modal dialog of its size, its session begun.
lumetra::UModalDialog* openOptionsDialog(CoderEngine& engine, bool withIncludeAndImport)
{
    // The cast is not checked at run time, so the engine must really hand back a UView. Callers
    // finish setting the engine before this call.
    auto* view = static_cast<UView*>(engine.createOptionsView(withIncludeAndImport));
    auto* dialog = new lumetra::UModalDialog(URect(0, 0, view->getFrame().getWidth(), view->getFrame().getHeight()),
                                             0, "Options");
    dialog->addChild(view);
    beginSession(dialog);
    return dialog;
}

} // namespace

SceneSchemes::SceneSchemes()
{
    raster::setTestFontMode(true);
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    // Drops only the reference from creation; the three slots go on using the scheme, as
    // initSchemes does next.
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
    // Does nothing without a controller. The fixed number of turns keeps this from waiting for an
    // idle state.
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
    dialog_ = openOptionsDialog(*engine_, withIncludeAndImport);
}

PcmOptionsScene::~PcmOptionsScene()
{
    // The dialog goes first, since it holds a view that the engine made.
    endSession(dialog_);
    engine_->release();
}

MP3OptionsScene::MP3OptionsScene() : engine_(new MP3ProEngine)
{
    engine_->applyMp3Control(MP3ProEngine::kQualityTag, 1);
    engine_->setNumChannels(2);
    engine_->setSampleRate(44100);
    engine_->setFormatIndex(5);
    engine_->setAutomation(true);
    engine_->setEffects(false);
    dialog_ = openOptionsDialog(*engine_, true);
}

MP3OptionsScene::~MP3OptionsScene()
{
    endSession(dialog_);
    // The menus belonged to the view in the dialog that has just gone, so the engine is detached
    // from them before its release.
    engine_->setFormatMenu(nullptr);
    engine_->setRateMenu(nullptr);
    engine_->release();
}

OggOptionsScene::OggOptionsScene() : engine_(new OggEngine)
{
    engine_->setQuality(0.5f);
    engine_->setNumChannels(1);
    engine_->setSampleRate(22050);
    engine_->setAutomation(true);
    engine_->setEffects(false);
    dialog_ = openOptionsDialog(*engine_, true);
}

OggOptionsScene::~OggOptionsScene()
{
    endSession(dialog_);
    engine_->release();
}

namespace {
// An engine with an encoder unit that never runs the codec module.
DolbyDigitalEngine* sceneAC3Engine()
{
    // The factory is shared by the whole program, so it is set only while the engine is built and
    // given its defaults, then cleared.
    AC3EncoderUnit::setFactory([] { return new AC3EncoderUnit; });
    auto* engine = new DolbyDigitalEngine;
    engine->setMaxChannels(kSceneMaxChannels);
    engine->initDefaults();
    AC3EncoderUnit::setFactory(nullptr);
    return engine;
}
} // namespace

AC3OptionsScene::AC3OptionsScene() : engine_(sceneAC3Engine())
{
    engine_->setSampleRate(kSceneRate);
    engine_->setSaveAsWave(true);
    engine_->setAutomation(true);
    engine_->setEffects(false);
    dialog_ = openOptionsDialog(*engine_, true);
}

AC3OptionsScene::~AC3OptionsScene()
{
    endSession(dialog_);
    engine_->release();
}

AC3DialogScene::AC3DialogScene() : engine_(sceneAC3Engine())
{
    engine_->setBitRate(192000);
    engine_->setServiceType(5);
    engine_->setDialogNormalization(-24);
    // The dialog gets the address of result_, a member, so it stays valid until after the
    // destructor body has ended the session.
    dialog_ = new PAC3OptionDialog(static_cast<UView*>(engine_->createOptionDialogView()), &result_, engine_);
    beginSession(dialog_);
}

AC3DialogScene::~AC3DialogScene()
{
    endSession(dialog_);
    engine_->release();
}

ID3DialogScene::ID3DialogScene() : engine_(new WaveEngine)
{
    // The tag is filled before its view is created. Album and comment are left alone, and the test
    // expects both fields empty.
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
