// The wizard controller built from a skin template in a window on the headless server: the
// pages shown in the steps container in turn, the "back" of each page message, the back
// value's enabling, the next button's label, cyclic mode, growing to the pages, and the
// end by finish or cancel that asks the window to close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UWizardController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Wizard = ::lumetra::UWizardController;

// Notes the messages a page hears, with their "back", as "name back" (or the name alone).
struct Log {
    std::vector<std::string> lines;
};

class Page : public UView {
public:
    Page(const URect& frame, const char* name, Log* log) : UView(frame, name), log_(log) {}
    bool handleMessage(FMessage* message) override
    {
        std::string line = getName().text();
        for (const char* name : {"WizardEntered", "WizardLeaved", "WizardFinish", "WizardCancel"})
            if (message->is(name))
                line += std::string(" ") + name;
        if (message->getAttributes().find(FMessage::hashName("back")))
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            line += " " + std::to_string(message->getInt("back"));
#pragma GCC diagnostic pop
        log_->lines.push_back(line);
        return true;
    }

private:
    Log* log_;
};

// Notes the close requests and refuses them, so the window stays for the test.
class CloseOwner : public UWindowOwner {
public:
    int32_t handleOwnerMessage(FMessage* message) override
    {
        if (message && message->getID() == UWindow::kCloseRequestMessage) {
            ++asked;
            return -1;
        }
        return 0;
    }
    int asked = 0;
};

class Wizards : public WindowTest {
protected:
    Wizards()
    {
        const std::string text = "<skin><resources/><templates><template name='Steps' size='0,0,300,200'>"
                                  "<view name='steps' size='10,10,200,120'/>"
                                  "<button name='back' title='back' size='10,160,60,20'/>"
                                  "<button name='next' title='next' size='80,160,60,20'/>"
                                  "<button name='cancel' title='cancel' size='150,160,60,20'/>"
                                  "</template></templates></skin>";
        UIWizard::instance().addDescriptionText(text.c_str());
        window = open<UDocWindow>(URect(50, 50, 450, 350), "wizard");
        window->setOwner(&closer);
        run();
    }
    ~Wizards() override
    {
        window->setOwner(nullptr);
        if (root)
            window->removeChild(root), root->release();
        if (wizard)
            wizard->release();
        UIWizard::resetForTests();
    }
    // A wizard of n pages (page i 100 + 10 i wide) built into the window.
    void build(int32_t n, uint32_t flags)
    {
        wizard = new Wizard(flags);
        for (int32_t i = 0; i < n; ++i) {
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            auto* page = new Page(URect(0, 0, 100 + 10 * i, 50), ("p" + std::to_string(i)).c_str(), &log);
#pragma GCC diagnostic pop
            wizard->addPage(page);
            page->release();
        }
        root = UIWizard::instance().createView("Steps", wizard);
        ASSERT_NE(root, nullptr);
        window->addChild(root);
        run();
    }
    void press(const char* button)
    {
        UValue* value = wizard->getValue(button);
        value->changeValue(1);
        value->setValue(0);
    }
    std::string label() const { return wizard->getNextControl()->getName().text(); }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log.lines);
        return out;
    }
    Log log;
    CloseOwner closer;
    UDocWindow* window = nullptr;
    Wizard* wizard = nullptr;
    UView* root = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(Wizards, ThreePagesStepForwardAndBackWithTheirMessagesAndLabels)
{
    build(3, Wizard::kDefaultFlags);
    ASSERT_NE(wizard->getStepsView(), nullptr);
    ASSERT_NE(wizard->getNextControl(), nullptr);
    EXPECT_EQ(wizard->getCurrentPage(), 0);
    EXPECT_EQ(take(), Lines{"p0 WizardEntered 0"});
    EXPECT_FALSE(wizard->getValue("back")->isEnabled());
    EXPECT_EQ(label(), "Next >");
    // The page fills the steps container.
    EXPECT_EQ(wizard->getStepsView()->getFirstChild()->getFrame(), URect(0, 0, 200, 120));

    press("next");
    EXPECT_EQ(take(), (Lines{"p0 WizardLeaved 0", "p1 WizardEntered 0"}));
    EXPECT_TRUE(wizard->getValue("back")->isEnabled());
    press("next");
    EXPECT_EQ(take(), (Lines{"p1 WizardLeaved 0", "p2 WizardEntered 0"}));
    EXPECT_EQ(label(), "Finish");
    press("back");
    EXPECT_EQ(take(), (Lines{"p2 WizardLeaved 1", "p1 WizardEntered 1"}));
    EXPECT_EQ(label(), "Next >");
    // A release (the value back to 0) does nothing.
    wizard->getValue("next")->changeValue(0);
    EXPECT_TRUE(take().empty());
    press("next");
    take();
    press("next");
    EXPECT_EQ(take(), (Lines{"p0 WizardFinish", "p1 WizardFinish", "p2 WizardFinish"}));
    EXPECT_EQ(closer.asked, 1);
}

TEST_F(Wizards, CyclicPagesFormARing)
{
    build(3, Wizard::kWizardCyclic | Wizard::kWizardPageFillsSteps);
    take();
    EXPECT_TRUE(wizard->getValue("back")->isEnabled());
    press("next");
    press("next");
    take();
    press("next"); // from the last page to the first counts as forward
    EXPECT_EQ(take(), (Lines{"p2 WizardLeaved 0", "p0 WizardEntered 0"}));
    press("back"); // from 0 to 2: 2 is not below 0
    EXPECT_EQ(take(), (Lines{"p0 WizardLeaved 0", "p2 WizardEntered 0"}));
    EXPECT_EQ(label(), "Next >");
    EXPECT_FALSE(wizard->isLastPage());
}

TEST_F(Wizards, NoPagesOrOnePageFinishAtOnce)
{
    build(0, Wizard::kDefaultFlags);
    EXPECT_EQ(wizard->getCurrentPage(), -1);
    EXPECT_EQ(label(), "Finish");
    EXPECT_FALSE(wizard->showPage(0));
    EXPECT_FALSE(wizard->showPage(-1));
    press("next");
    EXPECT_EQ(closer.asked, 1);
    window->removeChild(root), root->release(), root = nullptr;
    wizard->release();

    build(1, Wizard::kDefaultFlags);
    EXPECT_EQ(label(), "Finish");
    take();
    press("next");
    EXPECT_EQ(take(), Lines{"p0 WizardFinish"});
}

TEST_F(Wizards, CancelTellsEveryPageAndGrowingMakesRoomForTheWidestPage)
{
    // Growing without "page fills steps": pages of 230 x 130 and 240 x 130 against the
    // container of 200 x 120.
    wizard = new Wizard(Wizard::kWizardGrowToPages | Wizard::kWizardCloseAtFinish);
    for (int32_t i = 0; i < 2; ++i) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        auto* page = new Page(URect(0, 0, 230 + 10 * i, 130), ("p" + std::to_string(i)).c_str(), &log);
#pragma GCC diagnostic pop
        wizard->addPage(page);
        page->release();
    }
    root = UIWizard::instance().createView("Steps", wizard);
    ASSERT_NE(root, nullptr);
    window->addChild(root);
    run();
    // 40 wider (240 - 200) and 10 higher (130 - 120).
    EXPECT_EQ(root->getFrame().getWidth(), 340);
    EXPECT_EQ(root->getFrame().getHeight(), 210);
    take();
    press("cancel");
    EXPECT_EQ(take(), (Lines{"p0 WizardCancel", "p1 WizardCancel"}));
    EXPECT_EQ(closer.asked, 1);
}

TEST_F(Wizards, TheRegistryMakesAWizardWithFlags13)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("UWizardController");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Wizard*>(made)->getFlags(), 13u);
    EXPECT_EQ(static_cast<Wizard*>(made)->getValue("next")->getTag(), 1000);
    EXPECT_EQ(static_cast<Wizard*>(made)->getValue("back")->getTag(), 1001);
    EXPECT_EQ(static_cast<Wizard*>(made)->getValue("cancel")->getTag(), -1);
    EXPECT_EQ(static_cast<Wizard*>(made)->getValue("other"), nullptr);
    static_cast<Wizard*>(made)->release();
}

}} // namespace
} // namespace lumetra::testing
