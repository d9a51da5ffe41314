// "Setup..." of the colour menu: posted until the menu has closed, then the colour set of the
// mode in the "MidiColorDialog" dialog; only OK makes the project's mode announce a change,
// so that every editor of the project redraws with the edited colours.
#include "editors/midi/PMidiColorMenu.h"

#include "editors/timeview/PColorController.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/setup/PMidiSetup.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/ColorSetTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class Announcements : public CmObject {
public:
    void update(CmObject*, int32_t hint) override
    {
        if (hint == UValue::kHintChanged)
            ++count;
    }
    int32_t count = 0;
};

class MidiColorDialog : public WindowTest {
protected:
    MidiColorDialog()
    {
        FDefaultPool::resetForTesting();
        const std::string text =
            "<skin><resources/><templates>" + editorTemplate(PMidiColorMenu::kDialogName) + "</templates></skin>";
        UIWizard::instance().addDescriptionText(text.c_str());
        const char* modes[] = {"Velocity", "Pitch", "Channel", "Part", nullptr};
        mode = new UStringListValue(modes);
        mode->addDependent(&heard);
        menu = new PMidiColorMenu(mode);
    }
    ~MidiColorDialog() override
    {
        menu->release();
        mode->removeDependent(&heard);
        mode->release();
        UIWizard::resetForTests();
        PColorController::shutdown();
        FDefaultPool::resetForTesting();
    }
    // OK at the dialog's bottom right, Cancel left of it.
    void clickLater(bool ok)
    {
        const int32_t w = kEditorWidth + 8, h = kEditorHeight + 48;
        auto* probe = new lumetra::UModalDialog(URect(0, 0, w, h), 0, "probe");
        UPoint origin(0, 0);
        probe->localToGlobal(origin);
        probe->release();
        const int32_t x = ok ? w - 8 - 40 : w - 8 - 80 - 8 - 40;
        host.hold(500).click(raster::pt(origin.x + x, origin.y + h - 8 - 12));
    }
    // "Setup..." from the menu, then the posted request.
    void chooseSetup()
    {
        FMessage choice(uint32_t(1002));
        choice.setInt("Tag", PMidiColorMenu::kSetupTag);
        ASSERT_TRUE(menu->handleMessage(&choice));
        ASSERT_TRUE(FMessenger::getMessenger()->isPosted(menu));
        FMessenger::getMessenger()->dispatch();
        FDependencies::getTable().flushDeferred(nullptr);
    }

    UStringListValue* mode = nullptr;
    PMidiColorMenu* menu = nullptr;
    Announcements heard;
};

TEST_F(MidiColorDialog, OnlyOkAnnouncesTheEditedColours)
{
    mode->setValue(PMidiColorMenu::kChannel);
    FDependencies::getTable().flushDeferred(nullptr);
    heard.count = 0;
    clickLater(false);
    chooseSetup();
    EXPECT_EQ(heard.count, 0) << "cancelled";
    clickLater(true);
    chooseSetup();
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(mode->getValue(), PMidiColorMenu::kChannel);
    // The channel set was the one edited, and it is still the MIDI setup's.
    EXPECT_EQ(PMidiSetup::get().getColorSet(PMidiColorMenu::kChannelColors)->getCount(), 16);
}

}} // namespace
} // namespace lumetra::testing
