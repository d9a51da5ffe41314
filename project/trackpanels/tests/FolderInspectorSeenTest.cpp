// The folder inspector as a window shows it, against a window of the same size whose parts
// are placed by hand at the skin's rectangles: the name's edit field, the six switches, the
// tree of the folder's content on the project browser's informer, and the empty
// sub-inspector.
#include <gtest/gtest.h>

#include "editors/eventframework/PInspectorInfoView.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/trees/GTree.h"
#include "model/MFolderTrack.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrInformer.h"
#include "project/trackpanels/tests/FolderInspectorScene.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "project/trackpanels/tests/PanelSeenTest.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class FolderInspectorSeen : public PanelSeenTest {
protected:
    // A skin load writes its cache into the data folder.
    UserFolders skinCache;
};

TEST_F(FolderInspectorSeen, TheNameTheSwitchesTheTreeAndTheSubInspector)
{
    FolderInspectorScene scene;
    const int32_t W = FolderInspectorScene::kWidth, H = FolderInspectorScene::kHeight;
    expectPanelAsRule(scene.makeInspector(), W, H, [&](UWindow* rule) {
        UScheme& scheme = currentControlScheme();
        rule->addChild(new UTextEdit(URect(4, 4, 176, 22), 0, "Drums", nullptr, 0));
        struct Switch {
            const char* title;
            URect at;
            int32_t on;
        };
        for (const Switch& s : {Switch{"M", URect(4, 26, 28, 42), 0}, Switch{"S", URect(30, 26, 54, 42), 0},
                                Switch{"R", URect(56, 26, 80, 42), 0}, Switch{"Mon", URect(82, 26, 122, 42), 0},
                                Switch{"Lock", URect(124, 26, 176, 42), 0}, Switch{"Open", URect(4, 46, 84, 62), 1}}) {
            auto* value = new UValue;
            value->setValue(s.on);
            rule->addChild(scheme.createControl(2, s.at, 0, value, s.title));
            value->release();
        }
        auto* tree = new GTree(nullptr, new PArrBrowseLink(nullptr, scene.folder, 0), GTree::kReleaseData);
        auto* informer = new PArrInformer(tree, scene.root, false);
        // As the inspector's own tree.
        informer->setOptions(informer->getOptions() | GTreeInformer::kNoDragging | PArrInformer::kFoldersOnly);
        rule->addChild(new GTreeView(URect(4, 66, 176, 176), informer, 0, 19, 16));
        tree->release();
        informer->release();
        auto* store = new FAttributes;
        rule->addChild(new PInspectorInfoView(URect(4, 180, 176, 296), store));
        store->release();
    }, "folder-inspector-rule");
}

}} // namespace
} // namespace lumetra::testing
