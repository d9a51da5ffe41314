// The program's clipboard over the headless window server: objects stay in the package,
// texts also reach the system clipboard (as UTF-8), which is emptied with the package and
// when the application goes away.

#include <gtest/gtest.h>

#include "foundation/misc/UConverter.h"
#include "foundation/text/CmString.h"
#include "persistence/files/UTextFilter.h"
#include "foundation/misc/UClipboard.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ClipboardTest : public AppTest {
protected:
    ClipboardTest()
    {
        UConverter& converter = UConverter::getConverter();
        if (!converter.findFileFilterForClass("CmString", UTextFilter::fileType()))
            converter.addFileFilter(new UTextFilter);
        UClipboard::getClipboard().removeAllItems();
    }
    ~ClipboardTest() override { UClipboard::getClipboard().removeAllItems(); }

    // Adds the object and hands the caller's reference to the clipboard.
    static void copy(CmObject* object)
    {
        UClipboard::getClipboard().addItem(object);
        object->release();
    }
    std::string systemText() { return host.backend().clipboardText(); }
};

TEST_F(ClipboardTest, ACopiedTextReachesTheSystemAndPasteTakesTheObjectItself)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    auto* text = new CmString("Caf\x8e"); // the application's encoding: é is 0x8E
    copy(text);
    EXPECT_EQ(systemText(), "Caf\xc3\xa9");
    // Another program's text never comes back in: paste answers what was copied.
    host.backend().setClipboardText("from elsewhere");
    ASSERT_EQ(clipboard.getItemCount(), 1);
    EXPECT_EQ(clipboard.getItemAs(0, "CmString"), text);
    EXPECT_STREQ(static_cast<CmString*>(clipboard.getItemAs(0, "CmString"))->text(), "Caf\x8e");
}

TEST_F(ClipboardTest, ObjectsWithoutTextLeaveTheSystemClipboardAsItWas)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    copy(new CmString("first"));
    copy(new CmString("second"));
    EXPECT_EQ(systemText(), "second") << "the last exportable copy wins";
    copy(new FShared);        // no text export
    copy(new CmString(""));   // an empty text
    EXPECT_EQ(systemText(), "second");
    EXPECT_EQ(clipboard.getItemCount(), 4) << "the package keeps every object";
    EXPECT_FALSE(clipboard.addItem(nullptr));
    EXPECT_EQ(systemText(), "second");
}

TEST_F(ClipboardTest, EmptyingTheClipboardEmptiesTheSystemClipboard)
{
    copy(new CmString("gone"));
    UClipboard::getClipboard().removeAllItems();
    EXPECT_EQ(systemText(), "");
    EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 0);
}

TEST_F(ClipboardTest, ACopyReplacesEverythingHeldAndAFailedCopyKeepsIt)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    copy(new CmString("old one"));
    copy(new FShared);
    auto* fresh = new CmString("new");
    fresh->retain(); // the test's own look at it
    EXPECT_TRUE(clipboard.replaceWith(fresh));
    ASSERT_EQ(clipboard.getItemCount(), 1);
    EXPECT_EQ(clipboard.getItemAs(0, "CmString"), fresh);
    EXPECT_EQ(fresh->getRetainCount(), 2) << "the caller's reference went to the clipboard";
    EXPECT_EQ(systemText(), "new");
    EXPECT_FALSE(clipboard.replaceWith(nullptr));
    ASSERT_EQ(clipboard.getItemCount(), 1) << "nothing copied: what was there stays";
    EXPECT_EQ(systemText(), "new");
    clipboard.removeAllItems();
    EXPECT_EQ(fresh->getRetainCount(), 1);
    fresh->release();
}

TEST_F(ClipboardTest, QuittingEmptiesBoth)
{
    {
        TestApplication application;
        copy(new CmString("until the end"));
        EXPECT_EQ(systemText(), "until the end");
    }
    EXPECT_EQ(systemText(), "");
    EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 0);
}

}} // namespace
} // namespace lumetra::testing
