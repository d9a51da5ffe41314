// The marker track's inspector as a window shows it, against a window of the same size that
// holds the marker window's table made by hand at the skin's rectangle: the inspector's
// list is that table over the project's markers, with its header, the song position's
// arrow and every marker's number, position and description; and the list's time format
// is that of the editor of the window that shows the project.
#include <gtest/gtest.h>

#include "editors/eventframework/MEventController.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/messaging/FMessage.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "project/trackpanels/PMarkerTrackController.h"
#include "ui/skin/UIWizard.h"
#include "ui/controls/UDescriptionClient.h"
#include "project/trackpanels/tests/MarkerInspectorScene.h"
#include "project/trackpanels/tests/PanelSeenTest.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "ui/controls/UMatrixView.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The project document as the root's owner sees it.
class ProjectDocument : public CmObject, public MRootOwner {
public:
    void rootActivated(MRoot*) override {}
    void rootDeactivated(MRoot*) override {}
    void rootLengthChanged(MRoot*) override {}
    FNPath* getDocumentPath() override { return nullptr; }
    const char* getDocumentName() const override { return "Suite"; }
    void setDocumentName(const char*) override {}
    void documentRenamed() override {}
};

// The project window: it shows the document.
class ProjectWindow : public UDocWindow {
public:
    ProjectWindow(const URect& frame, CmObject* document)
        : UDocWindow(frame, UWindow::kStyleCloseBox, "Suite"), document_(document)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (message && message->is("ModelCompare"))
            return message->getObject("Model") == document_;
        return UDocWindow::handleMessage(message);
    }

private:
    CmObject* document_;
};

class MarkerInspectorSeen : public PanelSeenTest {
protected:
    // A skin load writes its cache into the data folder.
    UserFolders skinCache;
};

// The inspector's controls over the controller's values, without its list.
class ControlsOnly : public UDescriptionClient {
public:
    explicit ControlsOnly(UDescriptionClient* controller) : controller_(controller) {}
    UValue* getValue(const char* name) override { return controller_->getValue(name); }

private:
    UDescriptionClient* controller_;
};

TEST_F(MarkerInspectorSeen, TheListOfTheProjectsMarkers)
{
    MarkerInspectorScene scene;
    const int32_t W = MarkerInspectorScene::kWidth, H = MarkerInspectorScene::kHeight;
    const int32_t top = MarkerInspectorScene::kListTop;
    auto* controller = static_cast<PMarkerTrackController*>(scene.track->getController());
    ControlsOnly controls(controller);
    expectPanelAsRule(scene.makeInspector(), W, H, [&](UWindow* rule) {
        rule->addChild(UIWizard::instance().createView(PMarkerTrackController::kInspectorTemplate, &controls));
        rule->addChild(PMarkerListDef::createView(URect(0, top, W, H), scene.device, nullptr,
                                                  PMarkerTrackController::kListFlags));
    }, "marker-inspector-rule");
}

TEST_F(MarkerInspectorSeen, TheListTakesTheTimeFormatOfTheProjectWindowsEditor)
{
    MarkerInspectorScene scene;
    auto* controller = static_cast<PMarkerTrackController*>(scene.track->getController());
    EXPECT_EQ(controller->projectTimeScale(), nullptr) << "the project has no document";
    ProjectDocument document;
    scene.root->setOwner(&document);
    EXPECT_EQ(controller->projectTimeScale(), nullptr) << "no window shows the document";

    auto* window = new ProjectWindow(URect(20, 60, 420, 360), &document);
    registerWindow(window);
    window->show();
    EXPECT_EQ(controller->projectTimeScale(), nullptr) << "a window without an editor";
    auto* editor = new PTimeEditController;
    window->setOwner(editor);
    EXPECT_EQ(controller->projectTimeScale(), editor->getTimeScale());
    UView* inspector = scene.makeInspector();
    ASSERT_NE(inspector, nullptr);
    inspector->release();
    window->setOwner(nullptr);
    editor->release();
    window->close();
    run();
    scene.root->setOwner(nullptr);
    EXPECT_EQ(controller->projectTimeScale(), nullptr);
}

}} // namespace
} // namespace lumetra::testing
