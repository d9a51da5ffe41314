// The skin wizard over skin folders and archives on disk: loading with includes to depth
// 1, the failures and their texts, reloading and rebuilding the base views it made,
// posted template changes, skin listeners and the template hook of the controls.
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/UGroupView.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/USkinBitmap.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/windows/UCursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The panel base, not the window tests' stand-in of that name.
using ::lumetra::UBaseView;

class NoValues : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

class Listener : public USkinListener {
public:
    explicit Listener(std::vector<std::string>* heard, const char* name) : heard_(heard), name_(name) {}
    void skinChanged() override { heard_->push_back(name_); }

private:
    std::vector<std::string>* heard_;
    std::string name_;
};

class SkinWizard : public ::testing::Test {
protected:
    // A load writes the skin's cache into the data folder.
    testing::UserFolders folders_;
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
    }
    void TearDown() override
    {
        UIWizard::resetForTests();
        UCursor::releaseAll();
    }
    bool loadFile(const std::string& path)
    {
        FNPath file(path.c_str(), kPathFile);
        return UIWizard::instance().loadSkinFile(file);
    }
    UIDescription* description() { return UIWizard::instance().getDescription(); }
    bool hasTemplate(const char* name) { return description()->findViewDescription(name) != nullptr; }
    static void deliver()
    {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
    }

    SkinFolder skin;
    NoValues client;
};

TEST_F(SkinWizard, AFolderOrAnArchiveLoadsWithIncludesToDepthOne)
{
    // The included file includes another, which is passed over.
    writeFile(skin.temp / "skin/parts/more.xml",
              "<skin><header><include file='parts/deeper.xml'/></header><templates><template name='More'/></templates>"
              "</skin>");
    writeFile(skin.temp / "skin/parts/deeper.xml", "<skin><templates><template name='Deeper'/></templates></skin>");
    ASSERT_TRUE(loadFile(skin.skinPath() + "/skin.xml"));
    EXPECT_TRUE(hasTemplate("More"));
    EXPECT_FALSE(hasTemplate("Deeper"));
    EXPECT_TRUE(UIWizard::instance().getErrorText().empty());
    EXPECT_TRUE(UIWizard::instance().getContextText().empty());
    // The skin's bitmaps load from its folder.
    EXPECT_NE(description()->findBitmap("Panel", false), nullptr);
    // The archive was packed before the includes changed: its "more.xml" has the old text.
    UIWizard::resetForTests();
    ASSERT_TRUE(loadFile(skin.archivePath()));
    EXPECT_TRUE(hasTemplate("More"));
    EXPECT_NE(description()->findBitmap("Panel", false), nullptr);
    FPath name;
    FFileSystem* source = UIWizard::instance().openSkinSource(FNPath(skin.archivePath().c_str(), kPathFile), name);
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(name.getName(), "skin.xml");
    source->release();
}

TEST_F(SkinWizard, APathThatIsNoSkinOrDoesNotParseKeepsTheCurrentSkin)
{
    ASSERT_TRUE(loadFile(skin.skinPath() + "/skin.xml"));
    UIDescription* loaded = description();
    ASSERT_FALSE(loadFile(skin.skinPath() + "/images/panel.png"));
    EXPECT_EQ(UIWizard::instance().getErrorText(), "Invalid Skin File!");
    EXPECT_EQ(description(), loaded);
    writeFile(skin.temp / "skin/broken.xml", "<skin>\n<templates>\n<template name='x'>\n</skin>\n");
    ASSERT_FALSE(loadFile(skin.skinPath() + "/broken.xml"));
    EXPECT_FALSE(UIWizard::instance().getErrorText().empty());
    EXPECT_EQ(UIWizard::instance().getContextText().rfind("Line ", 0), 0u) << UIWizard::instance().getContextText();
    EXPECT_EQ(description(), loaded);
    // A missing file is no skin either.
    EXPECT_FALSE(loadFile(skin.skinPath() + "/gone.xml"));
    EXPECT_EQ(description(), loaded);
}

TEST_F(SkinWizard, AReloadRebuildsTheBaseViewsItMadeFromTheNewTemplates)
{
    const std::string file = skin.temp / "skin/panels.xml";
    writeFile(file, "<skin><templates><template name='Panel:A' size='0,0,50,50'><label title='one'/></template>"
                    "<template name='Panel:B' size='0,0,60,50'><label title='b'/><label title='b2'/></template>"
                    "<template name='Gone:A' size='0,0,5,5'/></templates></skin>");
    ASSERT_TRUE(loadFile(file));
    UIWizard& wizard = UIWizard::instance();
    auto* panel = static_cast<UBaseView*>(wizard.createView("Panel:A", &client));
    auto* gone = static_cast<UBaseView*>(wizard.createView("Gone:A", &client));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getChildCount(), 1);
    EXPECT_EQ(wizard.countRegisteredViews(), 2);
    writeFile(file, "<skin><templates><template name='Panel:A' size='0,0,50,50'><label title='1'/><label title='2'/>"
                    "<label title='3'/></template><template name='Panel:B'/></templates></skin>");
    // Through the posted message, as the application sends it.
    FMessenger::getMessenger()->post(&wizard, new FMessage("ReloadDescription"));
    deliver();
    EXPECT_EQ(panel->getChildCount(), 3);
    EXPECT_EQ(panel->getAlternatives()->size(), 2u);
    EXPECT_STREQ(panel->getCurrentTemplate()->getName().text(), "Panel:A");
    // A template that is no more leaves its view as it was, without template.
    EXPECT_EQ(gone->getCurrentTemplate(), nullptr);
    EXPECT_EQ(gone->getAlternatives(), nullptr);
    // A text that no longer parses changes nothing.
    writeFile(file, "<skin><templates><template name=></skin>");
    EXPECT_FALSE(wizard.reloadDescription());
    EXPECT_EQ(panel->getChildCount(), 3);
    gone->release();
    panel->release();
    EXPECT_EQ(wizard.countRegisteredViews(), 0);
    // Without a source nothing reloads.
    UIWizard::resetForTests();
    UIWizard::instance().addDescriptionText("<skin><templates><template name='T'/></templates></skin>");
    EXPECT_FALSE(UIWizard::instance().reloadDescription());
}

TEST_F(SkinWizard, APostedChangeTemplateRebuildsTheViewFromTheChosenAlternative)
{
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText("<skin><templates><template name='Mix:Small' size='0,0,40,40' title='Small'><label "
                              "title='s'/></template><template name='Mix:Large' size='0,0,90,60' title='Large'>"
                              "<label title='l1'/><label title='l2'/></template></templates></skin>");
    auto* view = static_cast<UBaseView*>(wizard.createView("Mix:Small", &client));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getAlternatives()->size(), 2u);
    EXPECT_FALSE(view->selectAlternative(2, &wizard)); // one past the list
    EXPECT_FALSE(view->selectAlternative(-1, &wizard));
    ASSERT_TRUE(view->selectAlternative(1, &wizard));
    EXPECT_EQ(view->getChildCount(), 1); // only when the message arrives
    deliver();
    EXPECT_EQ(view->getChildCount(), 2);
    EXPECT_STREQ(view->getName().text(), "Large");
    EXPECT_EQ(view->getFrame(), URect(0, 0, 90, 60));
    EXPECT_EQ(view->getController(), &client);
    // An index outside the list, posted by hand, is passed over; no base view is not handled.
    FMessage outside("ChangeTemplate");
    outside.setObject("BaseView", view, 0);
    outside.setInt("Selection", 2);
    EXPECT_TRUE(wizard.handleMessage(&outside));
    EXPECT_EQ(view->getChildCount(), 2);
    FMessage none("ChangeTemplate");
    EXPECT_FALSE(wizard.handleMessage(&none));
    // A view closed while its message waits is kept until the message is handled.
    ASSERT_TRUE(view->selectAlternative(0, &wizard));
    view->release();
    deliver();
    EXPECT_EQ(wizard.countRegisteredViews(), 0);
}

// A panel in a window of its own is rebuilt outside it and put back into a new window of
// the same kind, at the same place, sized to the new template.
class SkinWizardWindows : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    ~SkinWizardWindows() override { UIWizard::resetForTests(); }
    NoValues client;
};

TEST_F(SkinWizardWindows, AChangedTemplateKeepsThePanelsWindowKindAndPlace)
{
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText("<skin><templates><template name='Mix:Small' size='0,0,140,80' title='Small'><label "
                              "title='s'/></template><template name='Mix:Large' size='0,0,190,120' title='Large'>"
                              "<label title='l1'/><label title='l2'/></template></templates></skin>");
    struct Case {
        int32_t kind;
        const char* windowClass;
    } cases[] = {{UBaseView::kDocumentWindow, "UDocWindow"}, {UBaseView::kFloatingPanel, "UPanel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        auto* view = static_cast<UBaseView*>(wizard.createView("Mix:Small", &client));
        ASSERT_NE(view, nullptr);
        view->openWindow(c.kind, false);
        UWindow* before = view->getWindow();
        ASSERT_NE(before, nullptr);
        before->setPosition(UPoint(240, 160));
        run();
        const int32_t windows = int32_t(desktop->getWindows(UDesktop::kDocumentPlane).size() +
                                        desktop->getWindows(UDesktop::kFloatingPlane).size());
        ASSERT_TRUE(view->selectAlternative(1, &wizard));
        FMessenger::getMessenger()->dispatch();
        run();
        UWindow* after = view->getWindow();
        ASSERT_NE(after, nullptr);
        EXPECT_STREQ(after->getClassName(), c.windowClass);
        EXPECT_EQ(view->getWindowKind(), c.kind);
        EXPECT_EQ(view->getOwnWindow(), after);
        EXPECT_EQ(after->getPosition(), UPoint(240, 160));
        EXPECT_EQ(after->getWidth(), 190);
        EXPECT_EQ(after->getHeight(), 120);
        EXPECT_EQ(view->getChildCount(), 2);
        EXPECT_STREQ(after->getName().text(), "Large");
        // The old window went: one window for the panel, as before.
        EXPECT_EQ(int32_t(desktop->getWindows(UDesktop::kDocumentPlane).size() +
                          desktop->getWindows(UDesktop::kFloatingPlane).size()),
                  windows);
        view->closeWindow();
        run();
    }
}

TEST_F(SkinWizard, ListenersHearSkinChangesFrontToBackUntilTheyGo)
{
    std::vector<std::string> heard;
    Listener first(&heard, "first");
    {
        Listener second(&heard, "second");
        UIWizard::instance().notifySkinChanged();
    }
    UIWizard::instance().notifySkinChanged();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "first"}));
    // A listener that outlives the wizard leaves nothing behind.
    UIWizard::resetForTests();
}

TEST_F(SkinWizard, ControlsBuildTemplatesThroughTheHook)
{
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText("<skin><templates><template name='Body' size='0,0,30,20'><label title='x'/></template>"
                              "<template name='Rack' size='0,0,100,100'><expandable expandtemplate='Body'/>"
                              "<expandable expandtemplate='Nowhere'/></template></templates></skin>");
    UView* rack = wizard.createView("Rack", &client);
    ASSERT_NE(rack, nullptr);
    std::vector<UView*> views;
    rack->getChildren(views);
    ASSERT_EQ(views.size(), 2u);
    auto* body = static_cast<UExpandableView*>(views[0]);
    auto* nowhere = static_cast<UExpandableView*>(views[1]);
    EXPECT_EQ(body->getTemplateClient(), &client);
    EXPECT_FALSE(body->isExpanded());
    EXPECT_TRUE(body->setExpanded(true));
    ASSERT_TRUE(body->isExpanded());
    EXPECT_EQ(body->getChildCount(), 1);
    EXPECT_TRUE(body->setExpanded(false));
    EXPECT_EQ(body->getChildCount(), 0);
    // A template the skin does not have expands nothing.
    EXPECT_FALSE(nowhere->setExpanded(true));
    EXPECT_FALSE(nowhere->isExpanded());
    // The first template given stays.
    body->setExpandTemplate("Rack", nullptr);
    EXPECT_STREQ(body->getTemplateName().text(), "Body");
    rack->release();
}

TEST_F(SkinWizard, SkinBitmapsResolveWhenMadeAndCollectionsOnlyOnSkinChanges)
{
    ASSERT_TRUE(loadFile(skin.skinPath() + "/skin.xml"));
    USkinBitmap panel("Panel");
    USkinBitmap missing("NoSuchBitmap");
    USkinBitmapCollection states("States");
    ASSERT_TRUE(panel.isValid());
    EXPECT_EQ(panel.getResolved(), description()->findBitmap("Panel", true));
    EXPECT_EQ(panel.getWidth(), kPanelImage.width);
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.getWidth(), 0);
    EXPECT_EQ(missing.getPixels(), nullptr);
    EXPECT_FALSE(states.isValid());
    EXPECT_EQ(states.getCount(), 0);
    // A copy holds the same bitmap and follows no changes.
    auto* copy = static_cast<USkinBitmap*>(panel.clone());
    EXPECT_EQ(copy->getResolved(), panel.getResolved());
    // Another skin with other bitmaps of these names: looked up again on the change.
    writeFile(skin.temp / "skin/other.xml",
              "<skin><resources><bitmap name='Panel' path='images/s0.png'/><collection name='States'>"
              "<bitmap name='a' path='images/s0.png'/><bitmap name='b' path='images/s1.bmp'/>"
              "<bitmap name='c' path='images/other.png'/></collection></resources></skin>");
    ASSERT_TRUE(loadFile(skin.skinPath() + "/other.xml"));
    UIWizard::instance().notifySkinChanged();
    EXPECT_EQ(panel.getWidth(), kState0Image.width);
    EXPECT_EQ(copy->getWidth(), kPanelImage.width);
    ASSERT_TRUE(states.isValid());
    EXPECT_EQ(states.getCount(), 3);
    copy->release();
}

}} // namespace
} // namespace lumetra::testing
