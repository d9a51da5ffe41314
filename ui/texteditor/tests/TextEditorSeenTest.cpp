// The notepad window as the headless window server shows it, with a selection across the
// first line, against a picture painted from the editor's geometry.
#include <gtest/gtest.h>

#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/texteditor/tests/TextEditorScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The notepad's size and place are kept in the settings: another test's may not be used.
class TextEditorSeen : public DialogSeenTest {
protected:
    TextEditorSeen() { FDefaultPool::resetForTesting(); }
    ~TextEditorSeen() override { FDefaultPool::resetForTesting(); }
};

TEST_F(TextEditorSeen, TheTextAndItsSelectionShowAtTheMarginsBesideTheScrollBar)
{
    const raster::PixelMap shown = runEditorScene(host.server(), screen);
    const raster::PixelMap painted = paintEditorScene(host.server(), screen);
    ASSERT_EQ(shown.width(), 300);
    ASSERT_EQ(shown.height(), 200);
    // The text and the selection's span show where the geometry puts them.
    raster::PixelMap white(300, 200, 32);
    white.clear(0xFF);
    EXPECT_GT(compareImages(shown, white, 0).count, 1000);
    expectGolden(shown, painted, "text-editor-seen");
}

}} // namespace
} // namespace lumetra::testing
