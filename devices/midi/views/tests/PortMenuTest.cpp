#include <gtest/gtest.h>

#include "devices/midi/views/PPortMenu.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

namespace lumetra::test {
namespace {

class OneValue : public UDescriptionClient {
public:
    UValue* getValue(const char* name) override { return std::string(name) == "port" ? &value : nullptr; }
    UIntValue value;
};

TEST(PortMenuTest, SkinsMakeItByItsClassNameOverANamedValue)
{
    UIWizard::resetControlClassesForTests();
    ASSERT_TRUE(registerPortMenuControlClass());
    UControlFactory factory = UIWizard::findControlClass("PPortMenu");
    ASSERT_NE(factory, nullptr);
    OneValue client;
    UIControlElement element;
    element.setName("port");
    element.position = UPoint(4, 6);
    element.width = 120;
    element.height = 18;
    element.title = "MIDI Input";
    element.tip = "Where the timecode comes from";
    UView* view = factory(&element, &client);
    ASSERT_NE(view, nullptr);
    auto* menu = dynamic_cast<PPortMenu*>(view);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isA("PPortMenu"));
    EXPECT_EQ(menu->getValue(), &client.value);
    EXPECT_STREQ(menu->getToolTip().text(), "Where the timecode comes from");
    const URect frame = menu->getFrame();
    // At the element's place; the option menu widens itself for its title.
    EXPECT_EQ((std::vector<int32_t>{frame.left, frame.top, frame.bottom}), (std::vector<int32_t>{4, 6, 24}));
    EXPECT_GE(frame.right, 124);
    menu->release();

    element.setName("missing");
    EXPECT_EQ(factory(&element, &client), nullptr);
    EXPECT_EQ(factory(&element, nullptr), nullptr);
    UIWizard::resetControlClassesForTests();
}

} // namespace
} // namespace lumetra::test
