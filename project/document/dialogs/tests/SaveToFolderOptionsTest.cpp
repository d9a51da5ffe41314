// The program's skin description of the options dialog binds its controls to the
// controller's four values, and the controller's buttons behave as the dialog needs.
#include "foundation/settings/FDefaultPool.h"
#include "project/document/dialogs/PSaveToFolder.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The options template as the program's skin holds it.
std::string skinTemplate()
{
    // A skin file that can't be opened reads as empty text, so nothing is found and the function
    // returns an empty string, which the test using it asserts against.
    std::ifstream in(LUMETRA_PROGRAM_SKIN);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = text.find("<template name=\"Save to Folder Options\"");
    // When the start isn't found, this search begins at npos and finds nothing either, so a
    // missing start can't pair with some other template's end.
    const size_t end = text.find("</template>", start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    // The 11 is the length of the closing tag, which has to stay in the text for the template to
    // be well formed.
    return text.substr(start, end + 11 - start);
}

// Depth first, a view before its children. The children of a control are visited too, so nested
// controls are found as well.
void collectControls(UView* view, std::vector<UControl*>& controls)
{
    if (auto* control = dynamic_cast<UControl*>(view))
        controls.push_back(control);
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children)
        collectControls(child, controls);
}

class SaveToFolderOptions : public WindowTest {
protected:
    // The defaults are shared by the whole process, so they are cleared on both sides of a test;
    // the wizard too, since a test adds its description to the one instance.
    SaveToFolderOptions() { FDefaultPool::resetForTesting(); }
    ~SaveToFolderOptions() override
    {
        UIWizard::resetForTests();
        FDefaultPool::resetForTesting();
    }
};

TEST_F(SaveToFolderOptions, TheSkinBindsTheSwitchesAndTheName)
{
    const std::string description = skinTemplate();
    ASSERT_FALSE(description.empty()) << "the program's skin has the options dialog";
    const std::string text = "<skin><resources/><templates>" + description + "</templates></skin>";
    UIWizard::instance().addDescriptionText(text.c_str());
    auto* controller = new PSaveToFolderOptionsController();
    UView* content = UIWizard::instance().createView(PSaveToFolderOptionsController::kTemplate, controller);
    ASSERT_NE(content, nullptr);
    std::vector<UControl*> controls;
    collectControls(content, controls);
    for (const char* name : {"minimize", "freeze", "removeUnused", "name"}) {
        SCOPED_TRACE(name);
        UValue* value = controller->findValue(name, 0);
        ASSERT_NE(value, nullptr);
        int32_t bound = 0;
        // The comparison is by address, so a control counts only if it holds the controller's own
        // value object. A sum of 0 means an unbound name, 2 means two controls on one value.
        for (UControl* control : controls)
            bound += control->getValue() == value;
        EXPECT_EQ(bound, 1);
    }
    // The view goes before the controller, whose values its controls point at.
    content->release();
    controller->release();
}

TEST_F(SaveToFolderOptions, OnlyOkWithANameConfirmsAndOnlyTheConfirmedSwitchesAreStored)
{
    // Answers -1 both for a missing section and for a missing key; the switches are stored as 0 or
    // 1, so -1 can't be mistaken for one.
    const auto stored = [](const char* key) {
        int32_t value = -1;
        FDefaults* section = FDefaultPool::getSection(PSaveToFolderOptionsController::kSection, 0, false);
        return section && section->lookupInt(key, value) ? value : -1;
    };
    struct Press {
        int32_t tag;
        const char* name;
        bool confirmed;
    };
    // Tag 1 with a name is the one confirming row. The same tag without a name, and other tags
    // with a name, leave the controller cancelled.
    const Press presses[] = {{1, "", false}, {1, "Song", true},  {-1, "Song", false}, {0, "Song", false},
                             {2, "Song", false}, {-2, "Song", false}, {1000, "Song", false}};
    for (const Press& press : presses) {
        SCOPED_TRACE(::testing::Message() << press.tag << " '" << press.name << "'");
        // Without this the values stored by the confirming row would still be there for the rows
        // after it.
        FDefaultPool::removeSection(PSaveToFolderOptionsController::kSection, 0);
        auto* controller = new PSaveToFolderOptionsController();
        // Only freeze is switched on, so a confirmed row must store 1 for it and 0 for minimize;
        // an unconfirmed one shows -1 for both.
        controller->findValue("freeze", 0)->setValue(1);
        controller->setName(press.name);
        UIntValue button(-2, 1000);
        button.setOwner(nullptr, press.tag);
        controller->update(&button, 0);
        EXPECT_EQ(controller->isCancelled(), !press.confirmed);
        controller->release();
        EXPECT_EQ(stored("freeze"), press.confirmed ? 1 : -1);
        EXPECT_EQ(stored("minimize"), press.confirmed ? 0 : -1);
    }
    // Not a value: nothing.
    auto* controller = new PSaveToFolderOptionsController();
    // With the name set, the type of the sender is the only thing left that can keep this update
    // from confirming.
    controller->setName("Song");
    CmObject other;
    controller->update(&other, 0);
    EXPECT_TRUE(controller->isCancelled());
    controller->release();
}

}} // namespace
} // namespace lumetra::testing
