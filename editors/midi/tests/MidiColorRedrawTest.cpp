// A change of the project's colour mode redraws the window of every editor that shows the
// project, at once, and leaves the window's update deferral as it was.
#include "editors/midi/PMidiColorMenu.h"

#include "editors/eventframework/MEditUnitController.h"
#include "foundation/messaging/FDependencies.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "ui/controls/UValue.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DrawCounter : public UView {
public:
    explicit DrawCounter(const URect& frame) : UView(frame, "counter") {}
    void draw(const URect& area) override
    {
        ++draws;
        UView::draw(area);
    }
    int32_t draws = 0;
};

class MidiColorRedraw : public WindowTest {};

TEST_F(MidiColorRedraw, AModeChangeRedrawsTheEditorsWindow)
{
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 240, 160), "editor");
    auto* counter = new DrawCounter(URect(0, 0, 100, 50));
    window->addChild(counter);
    run();

    auto* root = new MRoot;
    auto* context = new MEditContext(root);
    auto* unit = new MEditUnitController(context);
    unit->setFrame(counter);
    auto* menu = new PMidiColorMenu(unit);
    UStringListValue* mode = menu->getColorModeValue();
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode, getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes())->getColorMode());

    const int32_t before = counter->draws;
    mode->setValue(PMidiColorMenu::kChannel);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_GT(counter->draws, before);
    EXPECT_FALSE(window->isUpdateDeferred());

    // An editor without a window only follows the mode.
    unit->setFrame(nullptr);
    const int32_t drawn = counter->draws;
    mode->setValue(PMidiColorMenu::kPart);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(counter->draws, drawn);
    EXPECT_EQ(menu->getColorMode(), PMidiColorMenu::kPart);

    menu->release();
    unit->release();
    context->release();
    root->release();
    window->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
