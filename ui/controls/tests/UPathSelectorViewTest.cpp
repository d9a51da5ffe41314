// The path selector: its layout with and without label and button, typed paths with and
// without the existence check (change 1 after every edit), setPath, and Browse in file and
// folder mode through the scripted chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UPathSelectorView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Dependent that keeps the hint of each update in order, so one comparison checks both how often
// the selector announced something and with which hint. The sender is not looked at.
struct ChangeCounter : CmObject {
    std::vector<int32_t> hints;
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
};

// Fixture that swaps in its own scheme and a scripted chooser, both global settings, and makes a
// small folder tree: two folders and the file take.wav. "Nowhere" is deliberately absent from the
// disk.
class PathSelectorTest : public WindowTest {
protected:
    PathSelectorTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        // The fixture gives up its own reference here; the scheme stays reachable through
        // getCurrentScheme(), which the layout test uses.
        scheme->release();
        dialogs::setBackend(&scripted);
        root = folders.root() / "paths";
        std::filesystem::create_directories(root / "Sounds");
        std::filesystem::create_directories(root / "Other");
        std::ofstream(root / "take.wav") << "x";
    }
    ~PathSelectorTest() override
    {
        // The backend is a member of this fixture and is destroyed right after this body, so the
        // global pointer must be taken back first.
        dialogs::setBackend(nullptr);
        UScheme::resetSchemes();
    }
    std::string native(const char* name) const { return (root / name).string(); }
    // Reads the text in the field, which can differ from getPath() until a refused edit is put
    // back; the tests therefore check both.
    static std::string shown(UPathSelectorView* selector) { return selector->getText()->getText().text(); }
    // A null label or button leaves that part out. The counter is attached after construction, so
    // anything announced while the selector is built is not counted.
    UPathSelectorView* make(int32_t flags, const char* label = "Folder", const char* button = "Browse ...")
    {
        auto* selector = new UPathSelectorView(URect(0, 0, 300, 60), flags, nullptr, label, button);
        selector->addDependent(&counter);
        return selector;
    }
    // Counterpart of make(): the counter comes off before the reference is given up, so letting go
    // of the selector adds no hints.
    void drop(UPathSelectorView* selector)
    {
        selector->removeDependent(&counter);
        selector->release();
    }

    dialogs::ScriptedDialogs scripted;
    std::filesystem::path root;
    ChangeCounter counter;
};

TEST_F(PathSelectorTest, TheFieldSitsBesideOrBelowTheLabelAndLeftOfTheButton)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    // As the checks below use them, metric 0 is the gap between the parts and metric 3 the height
    // of the field.
    const int32_t g = scheme->getMetric(0), h = scheme->getMetric(3);
    auto* beside = make(0);
    ASSERT_EQ(beside->getChildCount(), 3);
    std::vector<UView*> children;
    beside->getChildren(children);
    // The children are read by position: label, button, then field. Another order of adding them
    // would break these lines.
    const URect label = children[0]->getFrame();
    const URect button = children[1]->getFrame();
    const URect field = children[2]->getFrame();
    EXPECT_EQ(field.left, g + label.right);
    EXPECT_EQ(field.top, 0);
    EXPECT_EQ(field.bottom, h);
    EXPECT_EQ(button.right, 300);
    EXPECT_EQ(field.right, button.left - g);
    EXPECT_EQ(beside->getButton()->getSizeMode(), 0x400u);
    EXPECT_EQ(beside->getField()->getSizeMode(), 0x500u);
    // Wider: the button keeps to the right edge and the field stretches.
    beside->setFrame(URect(0, 0, 400, 60), false);
    EXPECT_EQ(beside->getButton()->getFrame().right, 400);
    EXPECT_EQ(beside->getField()->getFrame().right, beside->getButton()->getFrame().left - g);
    drop(beside);

    auto* above = make(UPathSelectorView::kLabelAbove);
    above->getChildren(children = {});
    // Under a label the gap is halved, in whole pixels: a gap of 5 would give 2.
    EXPECT_EQ(above->getField()->getFrame().top, g / 2 + above->getFirstChild()->getFrame().bottom);
    EXPECT_EQ(above->getField()->getFrame().left, 0);
    drop(above);

    auto* bare = make(0, nullptr, nullptr);
    ASSERT_EQ(bare->getChildCount(), 1);
    // With nothing beside it the field takes the full 300 pixels of width, but its height stays
    // the metric and not the 60 of the view.
    EXPECT_EQ(bare->getField()->getFrame(), URect(0, 0, 300, h));
    EXPECT_EQ(bare->getButton(), nullptr);
    drop(bare);
}

TEST_F(PathSelectorTest, TypedTextBecomesThePathUnlessItMustExistAndDoesNot)
{
    auto* free = make(0);
    // Goes the way of typed text: the path is taken over and the dependents are told before the
    // call returns.
    free->getText()->changeText(native("Nowhere").c_str());
    EXPECT_EQ(free->getPath()->nativePath(), native("Nowhere"));
    free->getText()->changeText("");
    // Empty text is a valid edit: it empties the path and is announced like the first one, which
    // makes two hints.
    EXPECT_EQ(free->getPath()->nativePath(), "");
    EXPECT_EQ(counter.hints, (std::vector<int32_t>{1, 1}));
    drop(free);

    counter.hints.clear();
    // Without kFileMode the selector wants a folder, so the existence check also looks at the kind
    // of entry.
    auto* strict = make(UPathSelectorView::kMustExist);
    strict->getText()->changeText(native("Sounds").c_str());
    EXPECT_EQ(strict->getPath()->nativePath(), native("Sounds"));
    // A file in folder mode is refused: the folder comes back into the field, and the
    // owner still hears the edit.
    strict->getText()->changeText(native("take.wav").c_str());
    EXPECT_EQ(strict->getPath()->nativePath(), native("Sounds"));
    EXPECT_EQ(shown(strict), native("Sounds"));
    // One hint for the accepted edit and one for the refused one; putting the old text back does
    // not add a third.
    EXPECT_EQ(counter.hints, (std::vector<int32_t>{1, 1}));
    // setPath with the held path only refreshes the text.
    counter.hints.clear();
    // The argument is the selector's own path object, so setPath() must cope with being handed
    // what it already holds.
    strict->setPath(strict->getPath());
    EXPECT_EQ(counter.hints, std::vector<int32_t>{1});
    // Null announces nothing: the list still holds the single hint from the call above.
    strict->setPath(nullptr);
    EXPECT_EQ(counter.hints, std::vector<int32_t>{1});
    drop(strict);
}

TEST_F(PathSelectorTest, BrowseOpensTheChooserOfTheModeAndTakesAnExistingChoice)
{
    struct Case {
        int32_t flags;
        dialogs::DialogMode mode;
        const char* good;
        const char* wrongKind;
    };
    const Case cases[] = {
        {UPathSelectorView::kFileMode, dialogs::DialogMode::openFile, "take.wav", "Sounds"},
        {0, dialogs::DialogMode::chooseFolder, "Sounds", "take.wav"},
    };
    for (const Case& c : cases) {
        auto* selector = make(c.flags);
        counter.hints.clear();
        // The answer has to be scripted before the button is pressed, because the chooser is
        // opened and answered within changeValue().
        scripted.choose({native(c.good)});
        selector->getButton()->getValue()->changeValue(1);
        // Stops here if no chooser was opened, since back() on an empty list is undefined.
        ASSERT_FALSE(scripted.requests().empty());
        EXPECT_EQ(scripted.requests().back().mode, c.mode);
        EXPECT_EQ(selector->getPath()->nativePath(), native(c.good));
        EXPECT_EQ(shown(selector), native(c.good));
        EXPECT_EQ(counter.hints, std::vector<int32_t>{1});
        // Cancelled, or a choice of the wrong kind: nothing changes, nothing is announced.
        selector->getButton()->getValue()->changeValue(0);
        counter.hints.clear();
        scripted.cancel();
        selector->getButton()->getValue()->changeValue(1);
        selector->getButton()->getValue()->changeValue(0);
        // The kind is checked although kMustExist is not set. Unlike a refused typed edit, a
        // refused choice is silent, because the field's text was never touched.
        scripted.choose({native(c.wrongKind)});
        selector->getButton()->getValue()->changeValue(1);
        EXPECT_EQ(selector->getPath()->nativePath(), native(c.good));
        EXPECT_TRUE(counter.hints.empty());
        drop(selector);
    }
}

}} // namespace
} // namespace lumetra::testing
