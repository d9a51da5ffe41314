#include "framework/application/tests/ApplicationTestSupport.h"

#include "foundation/messaging/FMessage.h"
#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class OpenOptionsTest : public ApplicationTest {
protected:
    OpenOptionsTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
    }
    ~OpenOptionsTest() override { UScheme::resetSchemes(); }

    void addRecent(const std::string& native)
    {
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        writeFile(native, "x");
        FNPath path(native.c_str(), kPathFile);
        GRecentDocumentPaths::instance().add(&path);
    }
};

TEST_F(OpenOptionsTest, WithoutRecentDocumentsNewProjectIsTheDefault)
{
    auto* dialog = new GOpenDocumentOptions();
    EXPECT_TRUE(GOpenDocumentOptions::exists());
    EXPECT_TRUE(dialog->getRows().empty());
    EXPECT_FALSE(dialog->findButton(GOpenDocumentOptions::kTagOpenSelection)->enabled);
    EXPECT_EQ(dialog->getDefaultButton(), GOpenDocumentOptions::kTagNewProject);
    // The disabled button does nothing; the dialog stays.
    dialog->press(GOpenDocumentOptions::kTagOpenSelection);
    EXPECT_FALSE(dialog->isClosing());
    dialog->release();
    EXPECT_FALSE(GOpenDocumentOptions::exists());
}

TEST_F(OpenOptionsTest, TheLayoutFollowsTheSchemesMetrics)
{
    addRecent(file("one.tdoc"));
    auto* dialog = new GOpenDocumentOptions();
    UScheme* scheme = dialog->getScheme();
    ASSERT_NE(scheme, nullptr);
    const int32_t m = scheme->getMetric(0);
    const int32_t h = scheme->getMetric(1);
    const GOpenDocumentOptions::Button* open = dialog->findButton(GOpenDocumentOptions::kTagOpenSelection);
    const GOpenDocumentOptions::Button* other = dialog->findButton(GOpenDocumentOptions::kTagOpenOther);
    const GOpenDocumentOptions::Button* fresh = dialog->findButton(GOpenDocumentOptions::kTagNewProject);
    const GOpenDocumentOptions::Button* cancel = dialog->findButton(GOpenDocumentOptions::kTagCancel);
    ASSERT_TRUE(open && other && fresh && cancel);
    const int32_t w = open->frame.right - open->frame.left;
    EXPECT_GE(w, scheme->getMetric(2));
    EXPECT_EQ(open->frame.right, 400 - m);
    EXPECT_EQ(open->frame.top, m);
    EXPECT_EQ(other->frame.top, open->frame.top + m + h);
    EXPECT_EQ(fresh->frame.top, other->frame.top + m + h);
    EXPECT_EQ(cancel->frame.bottom, 200 - m);
    EXPECT_EQ(open->sizeMode, GOpenDocumentOptions::kTopButtonSizeMode);
    EXPECT_EQ(cancel->sizeMode, GOpenDocumentOptions::kBottomButtonSizeMode);
    EXPECT_EQ(dialog->getListFrame().left, m);
    EXPECT_EQ(dialog->getListFrame().right, 400 - 2 * m - w);
    EXPECT_EQ(dialog->getListFrame().bottom, 200 - 2 * m - h);
    EXPECT_EQ(dialog->getRows(), std::vector<std::string>{"one.tdoc"});
    EXPECT_EQ(dialog->getSelectedRow(), 0);
    EXPECT_EQ(dialog->getDefaultButton(), GOpenDocumentOptions::kTagOpenSelection);
    URect limits;
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits.left, 3 * m + w + 120);
    EXPECT_EQ(limits.top, 150);
    EXPECT_EQ(limits.right, 500);
    EXPECT_EQ(limits.bottom, 11 * scheme->getMetric(7) + h + 3 * m);
    dialog->release();
}

TEST_F(OpenOptionsTest, TwoEntriesWithOneNameShowFullPaths)
{
    addRecent(file("a/song.tdoc"));
    addRecent(file("b/song.tdoc"));
    auto* dialog = new GOpenDocumentOptions();
    EXPECT_TRUE(dialog->showsFullPaths());
    EXPECT_EQ(dialog->getRows(), (std::vector<std::string>{file("b/song.tdoc"), file("a/song.tdoc")}));
    URect limits;
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits.right, 800);
    dialog->release();
}

TEST_F(OpenOptionsTest, EachButtonPostsItsStartupAction)
{
    addRecent(file("old.tdoc"));
    addRecent(file("new.tdoc"));
    struct Case {
        int32_t tag;
        int32_t row;
        int32_t type; // -1: no message
        std::string path;
    };
    const Case cases[] = {
        {GOpenDocumentOptions::kTagOpenSelection, 1, 1, file("old.tdoc")},
        {GOpenDocumentOptions::kTagOpenOther, 0, 1, ""},
        {GOpenDocumentOptions::kTagNewProject, 0, 0, ""},
        {GOpenDocumentOptions::kTagCancel, 0, -1, ""},
    };
    for (const Case& c : cases) {
        struct Catcher : CmObject {
            std::vector<std::pair<int32_t, std::string>> seen;
            bool handleMessage(FMessage* message) override
            {
                CmObject* path = message->getObject("Path");
                seen.emplace_back(message->getInt("Type"),
                                  path ? static_cast<FNPath*>(path)->nativePath() : std::string());
                return true;
            }
        };
        GOpenDocumentOptions::setScript([&](GOpenDocumentOptions& dialog) {
            dialog.selectRow(c.row);
            return c.tag;
        });
        app->opened.clear();
        app->newDocuments = 0;
        GOpenDocumentOptions::run();
        EXPECT_FALSE(GOpenDocumentOptions::exists());
        dispatch(); // skipped once, as posted
        dispatch();
        dispatch();
        if (c.type == 1) {
            ASSERT_EQ(app->opened.size(), 1u) << c.tag;
            EXPECT_EQ(app->opened[0], c.path.empty() ? "<ask>" : c.path) << c.tag;
        } else {
            EXPECT_TRUE(app->opened.empty()) << c.tag;
        }
        EXPECT_EQ(app->newDocuments, c.type == 0 ? 1 : 0) << c.tag;
    }
}

TEST_F(OpenOptionsTest, OpenSelectionWithoutASelectedRowKeepsTheDialog)
{
    addRecent(file("song.tdoc"));
    int32_t presses = 0;
    GOpenDocumentOptions::setScript([&](GOpenDocumentOptions& dialog) {
        ++presses;
        if (presses == 1) {
            dialog.selectRow(-1);
            return GOpenDocumentOptions::kTagOpenSelection;
        }
        EXPECT_FALSE(dialog.isClosing());
        return GOpenDocumentOptions::kTagCancel;
    });
    GOpenDocumentOptions::run();
    EXPECT_EQ(presses, 2);
}

TEST_F(OpenOptionsTest, UnscriptedTheUserAnswersInTheModalRun)
{
    // Esc is Cancel; Return presses the default button, New Project without recent files.
    auto* dialog = new GOpenDocumentOptions();
    host.hold(300).key(ui::kKeyEscape);
    EXPECT_EQ(dialog->runDialog(), GOpenDocumentOptions::kTagCancel);
    dialog->release();
    dialog = new GOpenDocumentOptions();
    host.hold(300).key(ui::kKeyReturn);
    EXPECT_EQ(dialog->runDialog(), GOpenDocumentOptions::kTagNewProject);
    dialog->release();
}

TEST_F(OpenOptionsTest, TheDialogIsAModalDialogWithItsListAndButtons)
{
    addRecent(file("one.tdoc"));
    addRecent(file("two.tdoc"));
    auto* dialog = new GOpenDocumentOptions();
    ASSERT_NE(dialog->getList(), nullptr);
    EXPECT_EQ(dialog->getList()->getParent(), dialog);
    EXPECT_EQ(dialog->getList()->getCount(), 2);
    EXPECT_EQ(dialog->getSelectedRow(), 0);
    dialog->selectRow(1);
    EXPECT_EQ(dialog->getSelectedRow(), 1);
    dialog->selectRow(-1);
    EXPECT_EQ(dialog->getSelectedRow(), -1);
    for (const GOpenDocumentOptions::Button& button : dialog->getButtons()) {
        ASSERT_NE(button.control, nullptr);
        EXPECT_EQ(button.control->getParent(), dialog);
        EXPECT_EQ(button.control->getFrame(), button.frame);
        EXPECT_EQ(button.control->getValue()->getOwner(), dialog);
        EXPECT_EQ(button.control->getValue()->getTag(), button.tag);
    }
    EXPECT_EQ(dialog->getDefaultButton(), GOpenDocumentOptions::kTagOpenSelection);
    EXPECT_EQ(static_cast<UModalDialog*>(dialog)->getDefaultButton(),
              dialog->findButton(GOpenDocumentOptions::kTagOpenSelection)->control);
    dialog->release();
}

}} // namespace
} // namespace lumetra::testing
