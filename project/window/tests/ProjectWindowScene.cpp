/*
 * Builds a document with three tracks, opens its project window and takes both down again. The
 * tracks are added before the window is made, so its rows can be built from them at once. On the
 * way out the window goes before the document it shows, and the global project is reset last. The
 * window may be null, which the constructor and destructor both check.
 */
#include "project/window/tests/ProjectWindowScene.h"

#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

struct ProjectWindowScene::Parts {
    PArrangement* document = nullptr;
    UWindow* window = nullptr;
};

ProjectWindowScene::ProjectWindowScene() : parts_(std::make_unique<Parts>())
{
    parts_->document = new PArrangement(nullptr);
    MRoot* root = parts_->document->getRoot();
    for (const char* name : {"Bass", "Drums", "Vox"}) {
        auto* content = new MListNode(name);
        auto* track = new MTrackEvent(content, nullptr);
        content->release();
        root->getNode()->addEvent(track);
    }
    parts_->window = PArrangeController::createProjectWindow(parts_->document);
    if (parts_->window) {
        parts_->window->show();
        parts_->window->invalidateAll();
    }
}

ProjectWindowScene::~ProjectWindowScene()
{
    if (parts_->window) {
        // Without an application there is no window list to leave, but the window's own reference
        // is dropped either way.
        if (UController* application = UController::getController())
            application->removeWindow(parts_->window);
        parts_->window->release();
    }
    parts_->document->release();
    MProject::resetForTesting();
}

UWindow* ProjectWindowScene::window() const { return parts_->window; }

} // namespace lumetra::testing
