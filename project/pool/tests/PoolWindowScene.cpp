/*
 * Puts a pool window together by hand: a filled PPool, a PPoolController over it, and that
 * controller's view as the child of a plain UDocWindow. The constructor sets the test font, scheme
 * and informer columns first, then writes files and fills the tree, and builds the view only once
 * there is something to show. Search results are handed to the pane as messages, so the scene
 * starts no search itself. Parts holds what the destructor must let go, and the font mode and
 * schemes are process-wide, so the destructor puts them back.
 */
#include "project/pool/tests/PoolWindowScene.h"

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/PPool.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/raster/Fonts.h"
#include "project/pool/PFilePreview.h"
#include "project/pool/PPoolController.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/PSearchThread.h"
#include "project/pool/PSearchView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDocWindow.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {

namespace {

// An item with edits of its own.
class EditedClip : public PAudioClip {
public:
    using PAudioClip::PAudioClip;
    bool isEdited() const override { return true; }
};

} // namespace

struct PoolWindowScene::Parts {
    TempFolder folder;
    PPool* pool = nullptr;
    PPoolController* controller = nullptr;
    UDocWindow* window = nullptr;

    std::string at(const std::string& relative) const { return folder.path() + "/" + relative; }
    // Gives up the caller's reference once the pool has taken its own. The returned pointer is
    // therefore borrowed and good only while the item stays in the pool.
    PAudioClip* add(PAudioClip* made)
    {
        pool->addMedia(made);
        made->release();
        return made;
    }
    // Writes a real file of the given length, unlike the item over "Gone.wav", whose file is never
    // made.
    PAudioClip* present(const std::string& relative, int64_t frames)
    {
        test::AudioShape shape;
        shape.samples = std::vector<int16_t>(size_t(frames), 1000);
        return add(test::clipOver(at(relative), shape));
    }
};

PoolWindowScene::PoolWindowScene() : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    test::startFormats();
    raster::setTestFontMode(true);
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    // The columns outlive a scene, so a second scene in the same process finds the prototype and
    // does not register again.
    if (!PPoolInformer::getPrototype())
        PPoolInformer::registerColumns();

    std::filesystem::create_directories(p.at("Library/Audio"));
    std::filesystem::create_directories(p.at("Elsewhere"));
    p.pool = new PPool(nullptr);
    test::Ref<FNPath> library(test::nativePath(p.at("Library"), kPathFolder));
    p.pool->setWorkingDirectory(library.get());

    test::Ref<FNPath> gone(test::nativePath(p.at("Library/Audio/Gone.wav")));
    p.add(new PAudioClip(gone.get()));
    p.present("Elsewhere/Outside.wav", 800);
    PAudioClip* recorded = p.present("Library/Audio/Take 1.wav", 2000);
    recorded->setMediaFlags(PMediaDescriptor::kRecorded, true);
    {
        test::AudioShape shape;
        shape.samples = std::vector<int16_t>(1200, -800);
        // This clip is wanted only for the file it writes. The item that enters the pool is an
        // EditedClip opened over the same path, because clipOver makes a plain PAudioClip.
        test::Ref<PAudioClip> over(test::clipOver(p.at("Library/Audio/Edit.wav"), shape));
        test::Ref<FNPath> path(test::nativePath(p.at("Library/Audio/Edit.wav")));
        auto* edited = new EditedClip(path.get());
        p.add(edited);
    }
    // Starts at frame 400 and runs for 600, so it ends at 1000, inside the 2000 frames of the
    // take.
    auto* marker = new MRegionMarker(400.0, 600.0, "Verse");
    test::addEventTo(recorded, marker);
    GTree* tree = p.pool->getTree();
    tree->insertEntry(tree->findEntry(recorded), new PRegionClip(recorded, marker), "Verse");

    p.window = new UDocWindow(kPoolWindowRect, UWindow::kStyleCloseBox, "Pool");
    p.controller = new PPoolController(p.pool);
    UView* frame = p.controller->createView(URect(0, 0, kPoolWindowRect.getWidth(), kPoolWindowRect.getHeight()));
    p.window->addChild(frame);
    tree->setAllExpanded(true);
    p.controller->getValue("infoButton")->changeValue(1);
    p.controller->getValue("showSearch")->changeValue(1);

    PSearchView* search = p.controller->getSearchView();
    for (const char* found : {"Elsewhere/Outside.wav", "Library/Audio/Take 1.wav", "Library/Audio/Edit.wav"}) {
        FMessage message(PSearchThread::kFileMessage);
        // The paths must be ones already in the temporary folder; each message stands for one file
        // found.
        message.setObject(PSearchThread::kFileAttribute, test::nativePath(p.at(found)), 1);
        search->answer(&message);
    }
    // The preview keeps no file: a pane drawn away from the window shows none either.
    search->getPreview()->setFile(nullptr);
    p.controller->getTreeViewer()->selectEntry(tree->findEntry(recorded), false, false);
    p.window->show();
    p.window->invalidateAll();
}

PoolWindowScene::~PoolWindowScene()
{
    Parts& p = *parts_;
    // The application controller may already be gone, so it is asked for first. The window, the
    // pool controller and the pool are then released in that order, users before what they use.
    // The temporary folder outlasts all three, because parts_ is destroyed only after this body
    // ends.
    if (UController* controller = UController::getController())
        controller->removeWindow(p.window);
    p.window->release();
    p.controller->release();
    p.pool->release();
    UScheme::resetSchemes();
    raster::setTestFontMode(false);
}

UWindow* PoolWindowScene::window() const { return parts_->window; }
PPoolController* PoolWindowScene::controller() const { return parts_->controller; }

} // namespace lumetra::testing
