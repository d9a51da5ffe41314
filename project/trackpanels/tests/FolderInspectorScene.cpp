/*
 * Builds a small project with the program's skin loaded, makes inspector views on its first folder
 * and takes it all down again in the destructor. The folder's controller is kept in use for as
 * long as the scene lives, so each view made in between works on the same one.
 */
#include "project/trackpanels/tests/FolderInspectorScene.h"
#include "project/trackpanels/tests/InspectorTestSupport.h"

#include "foundation/object/FInitializer.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "project/trackpanels/PFolderTrackController.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

namespace lumetra::testing {

FolderInspectorScene::FolderInspectorScene()
{
    FInitializer::runAll();
    useProgramSkin();
    root = new MRoot(nullptr, "Suite");
    root->setFlag(MRoot::kUnattached, false);
    folder = new MFolderTrack(root, "Drums");
    root->getTrackList()->addEvent(folder);
    for (const char* name : {"Kick", "Snare"}) {
        auto* node = new MListNode(name);
        auto* track = new MTrack(root, PortReference());
        auto* event = new MTrackEvent(node, track);
        // The event keeps its own references to node and track; these two end the local ones.
        node->release();
        track->release();
        folder->getMemberList()->addEvent(event);
    }
    root->getTrackList()->addEvent(new MFolderTrack(root, "Keys"));
    static_cast<PFolderTrackController*>(folder->getController())->addUse();
}

FolderInspectorScene::~FolderInspectorScene()
{
    // The use must end before the root goes, since the folder is reached through a plain pointer
    // that the root's release can leave dangling.
    static_cast<PFolderTrackController*>(folder->getController())->removeUse();
    MProject::resetForTesting();
    root->release();
    UIWizard::resetForTests();
}

UView* FolderInspectorScene::makeInspector() const
{
    return static_cast<UView*>(PFolderTrackController::createInspectorView(folder, nullptr));
}

} // namespace lumetra::testing
