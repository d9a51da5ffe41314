// The folder's inspector from the program's own skin: its controls bind the controller's
// values, the tree shows the folder's content, and choosing a track in the tree shows that
// track in the sub-inspector, the folder itself none.
#include <gtest/gtest.h>

#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/object/FInitializer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "persistence/files/FPath.h"
#include "project/browser/PArrInformer.h"
#include "project/trackpanels/PFolderTrackController.h"
#include "project/trackpanels/tests/InspectorTestSupport.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Sets up the folder "Drums" with two tracks beside an empty folder "Keys", and keeps the member
// events so that tests can compare them by pointer with what the sub-inspector shows. The events
// belong to the folder's list; the pointers here hold no reference and end with the root.
class FolderInspectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        // The inspector is built from the skin, so a skin that fails to load has to stop the test
        // here and not later as a missing view.
        ASSERT_TRUE(testing::useProgramSkin());
        root = new MRoot(nullptr, "Suite");
        root->setFlag(MRoot::kUnattached, false);
        folder = new MFolderTrack(root, "Drums");
        ASSERT_TRUE(root->getTrackList()->addEvent(folder));
        for (const char* name : {"Kick", "Snare"}) {
            auto* node = new MListNode(name);
            auto* track = new MTrack(root, PortReference());
            auto* event = new MTrackEvent(node, track);
            // The event took its own references to node and track, and the local ones are given up
            // at once.
            node->release();
            track->release();
            ASSERT_TRUE(folder->getMemberList()->addEvent(event));
            members.push_back(event);
        }
        auto* other = new MFolderTrack(root, "Keys");
        ASSERT_TRUE(root->getTrackList()->addEvent(other));
    }
    void TearDown() override
    {
        MProject::resetForTesting();
        // Folders and members go with the root, and the skin is reset last for the next test.
        root->release();
        UIWizard::resetForTests();
    }
    testing::UserFolders folders;
    MRoot* root = nullptr;
    MFolderTrack* folder = nullptr;
    std::vector<MTrackEvent*> members;
};

TEST_F(FolderInspectorTest, TheTreeChoosesTheTrackTheSubInspectorShows)
{
    auto* controller = static_cast<PFolderTrackController*>(folder->getController());
    ASSERT_NE(controller, nullptr);
    // Keeps the controller alive while the view is made and released. The matching removeUse()
    // comes after the view's release at the end.
    controller->addUse();
    // The view comes back with a reference that belongs to the caller, which is why the test
    // releases it below.
    CmObject* made = PFolderTrackController::createInspectorView(folder, nullptr);
    ASSERT_NE(made, nullptr);
    auto* view = static_cast<UView*>(made);
    GTreeView* tree = controller->getTreeView();
    PInspectorInfoView* sub = controller->getSubInspector();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(sub, nullptr);
    // Tree and sub-inspector are views the controller merely remembers; they have to lie inside
    // the view just made, and not in an earlier one.
    EXPECT_TRUE(view->isAncestorOf(tree));
    EXPECT_TRUE(view->isAncestorOf(sub));
    EXPECT_EQ(PFolderTrackController::createInspectorView(members[0], nullptr), nullptr) << "not a folder";

    // Each row of the tree: the folder's own shows nothing, a member's shows the member.
    GTreeViewer* viewer = tree->getViewer();
    ASSERT_NE(viewer, nullptr);
    std::vector<CmObject*> shown;
    // Row 0 is the folder, rows 1 and 2 its members in the order they were added. The shown track
    // is read straight after each selection, so the controller has to follow without a deferred
    // step.
    for (int32_t row = 0; row < 3; ++row) {
        viewer->selectIndex(row);
        shown.push_back(controller->getShownTrack());
    }
    EXPECT_EQ(shown, (std::vector<CmObject*>{nullptr, members[0], members[1]}));

    // Forgetting a view that holds neither keeps both; the inspector's own view, both.
    auto* elsewhere = new UView(URect(0, 0, 10, 10), "elsewhere");
    // Which views are forgotten depends on what the given view contains: this one contains
    // neither, so both pointers have to stay.
    controller->releaseViews(elsewhere);
    EXPECT_EQ(controller->getTreeView(), tree);
    // Here the given view is the ancestor of both. The pointers have to be cleared before the view
    // is released, or they would point to views that are gone.
    controller->releaseViews(view);
    EXPECT_EQ(controller->getTreeView(), nullptr);
    EXPECT_EQ(controller->getSubInspector(), nullptr);
    elsewhere->release();
    view->release();
    controller->removeUse();
}

TEST_F(FolderInspectorTest, TheTreeOpensOnlyFoldersAndDragsNothing)
{
    // A member with a part of its own and an inner folder with a member: the part is not
    // listed, the inner folder's member is.
    auto* part = new MPartEvent;
    part->setStart(1.0);
    // The part gives "Kick" content of its own, so a tree that opened plain tracks as well would
    // show one row more.
    ASSERT_TRUE(members[0]->getNode()->addEvent(part));
    auto* inner = new MFolderTrack(root, "Toms");
    // The list keeps the inner folder, so the plain pointer stays usable for the comparison at the
    // end.
    ASSERT_TRUE(folder->getMemberList()->addEvent(inner));
    auto* node = new MListNode("Floor");
    auto* track = new MTrack(root, PortReference());
    auto* floor = new MTrackEvent(node, track);
    node->release();
    track->release();
    ASSERT_TRUE(inner->getMemberList()->addEvent(floor));

    auto* controller = static_cast<PFolderTrackController*>(folder->getController());
    ASSERT_NE(controller, nullptr);
    controller->addUse();
    auto* view = static_cast<UView*>(PFolderTrackController::createInspectorView(folder, nullptr));
    ASSERT_NE(view, nullptr);
    GTreeViewer* viewer = controller->getTreeView()->getViewer();
    ASSERT_NE(viewer, nullptr);
    const int32_t options = viewer->getInformer()->getOptions();
    // The mask leaves other options out of the comparison; the two asked for must both be set.
    EXPECT_EQ(options & (GTreeInformer::kNoDragging | PArrInformer::kFoldersOnly),
              GTreeInformer::kNoDragging | PArrInformer::kFoldersOnly);
    EXPECT_FALSE(viewer->isDragAllowed());
    // Without opening every level the inner folder's member would have no row to count or select.
    viewer->expandAll(true);
    // Drums, Kick, Snare, Toms, Floor.
    EXPECT_EQ(viewer->getRowCount(), 5);
    std::vector<CmObject*> shown;
    // The rows run depth first, so "Floor" follows directly after "Toms", which holds it.
    for (int32_t row = 0; row < viewer->getRowCount(); ++row) {
        viewer->selectIndex(row);
        shown.push_back(controller->getShownTrack());
    }
    // The folder at the top shows no track, yet the inner folder is a member like the others and
    // is shown itself.
    EXPECT_EQ(shown, (std::vector<CmObject*>{nullptr, members[0], members[1], inner, floor}));
    controller->releaseViews(nullptr);
    view->release();
    controller->removeUse();
}

}} // namespace
} // namespace lumetra
