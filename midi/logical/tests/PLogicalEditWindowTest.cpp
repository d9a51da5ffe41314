// The logical editor window and its two lists, driven by clicks on the headless server: rows
// selected and edited by a second click, the menus a cell offers (answered as a user would),
// "Add Line" and "Delete Line", expert mode's brackets, and the window's function menu, info
// text, comment and "Do It".
#include "foundation/messaging/FMessage.h"
#include "foundation/presets/FPresetList.h"
#include "editors/eventframework/PBarRange.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/ui/PInputTransformerWindow.h"
#include "framework/presets/UPresetView.h"
#include "devices/core/PMidiEvent.h"
#include "ui/controls/UValue.h"
#include "midi/logical/ui/PLogicalEditDialog.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/logical/ui/PLogicalPresetMenu.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The menus the cells offered, and the answer each is given.
std::vector<std::vector<std::string>> gOffered;
int32_t gAnswer = -1;
int32_t answerMenu(const std::vector<std::string>& texts, const URect&, UView*)
{
    gOffered.push_back(texts);
    return gAnswer;
}

std::vector<std::string> gCommands;
void recordCommand(const char* category, const char* name) { gCommands.push_back(std::string(category) + "/" + name); }

class LogicalWindow : public WindowTest {
protected:
    LogicalWindow()
    {
        leSetCellMenu(&answerMenu);
        leSetCommandRunner(&recordCommand);
        gOffered.clear();
        gCommands.clear();
    }
    ~LogicalWindow() override
    {
        if (window)
            window->close();
        host.runUntilIdle();
        if (preset)
            preset->release();
        leSetCellMenu(nullptr);
        leSetCommandRunner(nullptr);
    }
    void openOver(logicalPreset* made)
    {
        preset = made;
        window = new PLogicalEditDialog(preset, false);
        desktop->attachWindow(window);
        window->show();
        run();
    }
    void click(PLogicalEditListView* list, int32_t column, int32_t row, int32_t answer = -1)
    {
        URect cell;
        ASSERT_TRUE(list->getMatrix()->getCellRect(column, row, cell)) << column << "/" << row;
        UPoint at(cell.left + cell.getWidth() / 2, cell.top + cell.getHeight() / 2);
        list->getMatrix()->getMatrixClient()->localToGlobal(at);
        gAnswer = answer;
        host.hold(300).click(raster::pt(at.x, at.y)).hold(300);
        run();
    }
    // A click that selects the row, then one that edits the cell.
    void edit(PLogicalEditListView* list, int32_t column, int32_t row, int32_t answer)
    {
        click(list, 0 < column ? 1 : 2, row);
        click(list, column, row, answer);
    }
    void press(UView* button)
    {
        UPoint at(button->getWidth() / 2, button->getHeight() / 2);
        button->localToGlobal(at);
        host.hold(300).click(raster::pt(at.x, at.y)).hold(300);
        run();
    }
    // The script with its words one blank apart.
    std::string conditions() const
    {
        CmStr text;
        preset->getText(text, true);
        std::string words;
        for (const char* c = text.text(); *c; ++c)
            if (*c != ' ' || (!words.empty() && words.back() != ' '))
                words += *c;
        while (!words.empty() && words.back() == ' ')
            words.pop_back();
        return words;
    }
    PLogicalEditFilterListView* filter() const { return window->getFilterList(); }
    PLogicalEditActionListView* actions() const { return window->getActionList(); }

    logicalPreset* preset = nullptr;
    PLogicalEditDialog* window = nullptr;
};

TEST_F(LogicalWindow, AddLineAddsATypeConditionAndAnAndOnlyAfterTheFirst)
{
    openOver(new logicalPreset);
    EXPECT_EQ(filter()->getMatrix()->getRowCount(), 0);
    press(filter()->getAddButton());
    EXPECT_EQ(filter()->getMatrix()->getRowCount(), 1);
    EXPECT_EQ(conditions(), "Type = Note");
    press(filter()->getAddButton());
    EXPECT_EQ(filter()->getMatrix()->getRowCount(), 2);
    EXPECT_EQ(conditions(), "Type = Note AND Type = Note");
    EXPECT_EQ(filter()->getDefinition()->cellText(7, 0), "And");
    EXPECT_EQ(filter()->getDefinition()->cellText(7, 1), "") << "the last row has no logic word";
    // The script field follows the list.
    CmStr script;
    preset->getText(script, true);
    EXPECT_STREQ(filter()->getScriptValue()->getText().text(), script.text());
    // The new row is selected: "Delete Line" takes it with the AND before it.
    press(filter()->getDeleteButton());
    EXPECT_EQ(filter()->getMatrix()->getRowCount(), 1);
    EXPECT_EQ(conditions(), "Type = Note");
}

TEST_F(LogicalWindow, AFirstClickSelectsTheRowAndASecondEditsTheCell)
{
    openOver(new logicalPreset("Value1 = 60 AND Value2 > 10", "Value1 add 12", 1, 0));
    click(filter(), 1, 0, 2);
    EXPECT_TRUE(gOffered.empty()) << "the first click only selects";
    EXPECT_TRUE(filter()->getMatrix()->isRowSelected(0));
    click(filter(), 1, 0, 2); // Value 1 (after Position and Length)
    ASSERT_EQ(gOffered.size(), 1u);
    EXPECT_EQ(gOffered[0], (std::vector<std::string>{"Position", "Length", "Value 1", "Value 2", "Channel", "Type",
                                                     "Property", "Value 3"}));
    // The new condition has the target's default operator.
    EXPECT_EQ(conditions(), "Value1 = 0 AND Value2 > 10");
    // The operator menu of the row, closed first, then "Bigger" taken from it.
    click(filter(), 2, 0, -1);
    ASSERT_EQ(gOffered.size(), 2u);
    const auto bigger = std::find(gOffered[1].begin(), gOffered[1].end(), "Bigger");
    ASSERT_NE(bigger, gOffered[1].end());
    EXPECT_EQ(conditions(), "Value1 = 0 AND Value2 > 10");
    click(filter(), 2, 0, int32_t(bigger - gOffered[1].begin()));
    EXPECT_EQ(conditions(), "Value1 > 0 AND Value2 > 10");
    // The bool cell flips AND and OR; the last row's does nothing.
    click(filter(), 7, 0);
    EXPECT_EQ(conditions(), "Value1 > 0 OR Value2 > 10");
    click(filter(), 7, 1);
    click(filter(), 7, 1);
    EXPECT_EQ(conditions(), "Value1 > 0 OR Value2 > 10");
    // A menu closed without a choice changes nothing.
    click(filter(), 2, 1);
    click(filter(), 2, 1, -1);
    EXPECT_EQ(conditions(), "Value1 > 0 OR Value2 > 10");
}

TEST_F(LogicalWindow, BracketsAreEditedInExpertModeOnly)
{
    auto* made = new logicalPreset("Value1 = 60", nullptr, 1, 0);
    made->switchValue->setValue(0);
    openOver(made);
    URect bracket;
    ASSERT_TRUE(filter()->getMatrix()->getCellRect(0, 0, bracket));
    EXPECT_EQ(bracket.getWidth(), 1) << "normal mode hides the bracket columns";
    window->close();
    window = nullptr;
    run();
    preset->switchValue->setValue(1);
    window = new PLogicalEditDialog(preset, false);
    desktop->attachWindow(window);
    window->show();
    run();
    EXPECT_EQ(window->getHeight(), PLogicalEditDialog::kExpertHeight);
    edit(filter(), 0, 0, 2);
    ASSERT_EQ(gOffered.size(), 1u);
    EXPECT_EQ(gOffered[0], (std::vector<std::string>{"All Off", "(", "((", "((("}));
    EXPECT_FALSE(preset->balanced);
    click(filter(), 6, 0, 2);
    EXPECT_TRUE(preset->balanced);
    EXPECT_EQ(filter()->getDefinition()->cellText(0, 0), "((");
    EXPECT_EQ(filter()->getDefinition()->cellText(6, 0), "))");
    // "All Off" on one side leaves the other unbalanced; on both the list is plain again.
    click(filter(), 0, 0, 0);
    EXPECT_FALSE(preset->balanced);
    click(filter(), 6, 0, 0);
    EXPECT_TRUE(preset->balanced);
    EXPECT_EQ(conditions(), "Value1 = 60");
}

// The bar range cell shows where in the bar the range lies, and a second click on it makes
// a bar range control of one bar of the song's signature the cell's editor, over the range's
// end with its start as the second value: a drag across it sets both. Other conditions have
// no bar range.
TEST_F(LogicalWindow, TheBarRangeCellDrawsTheRangeInItsBarAndADragAcrossItsEditorSetsIt)
{
    openOver(new logicalPreset("Position insideBarrange 480 960 AND Value1 = 60", nullptr, 1, 0));
    int32_t opens = 0, closes = 0, logic = 0;
    leConditionTarget* range = preset->getConditionRow(0, opens, closes, logic);
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->getOperator(), kLeInsideBarRange);
    EXPECT_EQ(filter()->getDefinition()->cellText(5, 0), "") << "the bar range cell draws no text";
    const auto globalCell = [&](int32_t column, int32_t row) {
        URect cell;
        EXPECT_TRUE(filter()->getMatrix()->getCellRect(column, row, cell));
        UPoint origin(cell.left, cell.top);
        filter()->getMatrix()->getMatrixClient()->localToGlobal(origin);
        return URect(origin.x, origin.y, origin.x + cell.getWidth(), origin.y + cell.getHeight());
    };
    const URect cell = globalCell(5, 0);
    ASSERT_GT(cell.getWidth(), 40);
    const raster::PixelMap& shown = host.server().composite();
    // The graphic is the cell inset by 3 and 4: 480 to 960 of 1920 ticks is its second quarter.
    const int32_t left = cell.left + 3;
    const int32_t width = cell.getWidth() - 6;
    const int32_t middle = cell.top + cell.getHeight() / 2;
    const auto isBlue = [](raster::Rgb c) { return c.blue > c.red && c.blue > c.green; };
    const auto isGrey = [](raster::Rgb c) { return c.red == c.green && c.green == c.blue; };
    EXPECT_TRUE(isBlue(shown.color(left + width * 3 / 8, middle))) << "inside the range";
    EXPECT_TRUE(isGrey(shown.color(left + width / 8 + 1, middle))) << "before the range";
    EXPECT_TRUE(isGrey(shown.color(left + width * 7 / 8 - 1, middle))) << "after the range";
    const URect other = globalCell(5, 1);
    const int32_t otherMiddle = other.top + other.getHeight() / 2;
    EXPECT_TRUE(shown.color(other.left + other.getWidth() * 3 / 8, otherMiddle) ==
                shown.color(other.left + 2, otherMiddle))
        << "a condition without a bar range draws none";
    EXPECT_EQ(range->getOperand1()->getValue(), 480) << "drawing leaves the operands";
    EXPECT_EQ(range->getOperand2()->getValue(), 960);

    edit(filter(), 5, 0, -1);
    auto* editor = dynamic_cast<PBarRange*>(filter()->getMatrix()->getCellEditor());
    ASSERT_NE(editor, nullptr) << "the second click made no bar range control";
    EXPECT_EQ(editor->getValue(), range->getOperand2());
    EXPECT_EQ(editor->getSecondValue(), range->getOperand1());
    EXPECT_EQ(editor->getRangeIndex(), PBarRange::kCustom);
    EXPECT_EQ(editor->getRangeTicks(), 1920) << "one bar of the transport's 4/4";
    // From an eighth of the bar to five eighths.
    UPoint from(editor->getWidth() / 8, editor->getHeight() / 2);
    UPoint to(editor->getWidth() * 5 / 8, editor->getHeight() / 2);
    editor->localToGlobal(from);
    editor->localToGlobal(to);
    host.hold(300).drag(raster::pt(from.x, from.y), raster::pt(to.x, to.y), 8, 400).hold(300);
    run();
    const double tick = 1920.0 / editor->getWidth();
    EXPECT_NEAR(range->getOperand1()->getValue(), 240, tick + 1);
    EXPECT_NEAR(range->getOperand2()->getValue(), 1200, tick + 1);
    EXPECT_EQ(conditions().rfind("Position insideBarrange ", 0), 0u) << conditions();

    // The second row's cell makes no editor.
    edit(filter(), 5, 1, -1);
    EXPECT_EQ(dynamic_cast<PBarRange*>(filter()->getMatrix()->getCellEditor()), nullptr);
    EXPECT_EQ(conditions().substr(conditions().find(" AND ")), " AND Value1 = 60");
}

TEST_F(LogicalWindow, LivePresetsOfferNoPositionOrLengthAndFourFunctions)
{
    auto* made = new logicalPreset("Value1 = 60", "Value1 add 1", 1, 0);
    made->context.liveInput = 1;
    openOver(made);
    EXPECT_EQ(window->getDoItButton(), nullptr) << "live presets are not run from the window";
    EXPECT_EQ(window->getFunctionMenu()->getMenu()->countItems(), 4);
    edit(filter(), 1, 0, -1);
    ASSERT_EQ(gOffered.size(), 1u);
    EXPECT_EQ(gOffered[0], (std::vector<std::string>{"Value 1", "Value 2", "Channel", "Type", "Property", "Value 3"}));
    edit(actions(), 0, 0, -1);
    ASSERT_EQ(gOffered.size(), 2u);
    EXPECT_EQ(gOffered[1], (std::vector<std::string>{"Value 1", "Value 2", "Channel", "Type", "Value 3"}));
}

TEST_F(LogicalWindow, ActionLinesAreAddedAfterTheSelectionAndGetTheirOperation)
{
    openOver(new logicalPreset(nullptr, "Value2 add 5", 1, 0));
    EXPECT_EQ(actions()->getDefinition()->cellText(0, 0), "Value 2");
    EXPECT_EQ(actions()->getDefinition()->cellText(1, 0), "add");
    EXPECT_EQ(actions()->getDefinition()->cellText(2, 0), "5");
    // The table starts on its first row: the new line goes after it, and is selected.
    ASSERT_EQ(actions()->selectedRow(), 0);
    press(actions()->getAddButton());
    ASSERT_EQ(preset->actions().getCount(), 2);
    EXPECT_EQ(actions()->selectedRow(), 1);
    EXPECT_EQ(static_cast<leActionBase*>(preset->actions().at(1))->getTarget(), kLeTargetValue1);
    EXPECT_EQ(static_cast<leActionBase*>(preset->actions().at(1))->getAction(), kLeActionEnd);
    // Its operation from the menu: the first the token offers.
    click(actions(), 1, 1, 0);
    ASSERT_EQ(gOffered.size(), 1u);
    ASSERT_FALSE(gOffered[0].empty());
    EXPECT_NE(static_cast<leActionBase*>(preset->actions().at(1))->getAction(), kLeActionEnd);
    EXPECT_EQ(actions()->getDefinition()->cellText(1, 1), gOffered[0][0]);
    press(actions()->getDeleteButton());
    ASSERT_EQ(preset->actions().getCount(), 1);
    EXPECT_EQ(static_cast<leActionBase*>(preset->actions().at(0))->getTarget(), kLeTargetValue2);
}

TEST_F(LogicalWindow, TheFunctionMenuShowsItsExplanationAndDoItRunsTheCommand)
{
    openOver(new logicalPreset("Value1 = 60", nullptr, 1, 0));
    EXPECT_EQ(window->getHeight(), PLogicalEditDialog::kExpertHeight);
    EXPECT_EQ(window->getFunctionMenu()->getMenu()->countItems(), 7);
    EXPECT_STREQ(window->getInfoValue()->getText().text(), "All Events matching Filter Condition using the action list");
    window->getFunctionMenu()->getValue()->changeValue(6);
    run();
    EXPECT_EQ(preset->function->getValue(), 6);
    EXPECT_STREQ(window->getInfoValue()->getText().text(), "Select Events matching Filter Condition");
    press(window->getDoItButton());
    EXPECT_EQ(gCommands, (std::vector<std::string>{"MIDI/Logical Preset"}));
    EXPECT_STREQ(PLogicalEditDialog::infoText(4, true), "") << "a live preset has four functions";
    EXPECT_STREQ(PLogicalEditDialog::infoText(3, true), "transform events and delete all events not matching the filter");
    EXPECT_STREQ(PLogicalEditDialog::infoText(7, false), "");
    EXPECT_STREQ(PLogicalEditDialog::infoText(-1, false), "");
    // The comment typed into its field is the preset's comment.
    UControl* comment = nullptr;
    std::vector<UView*> children;
    window->getChildren(children);
    for (UView* view : children)
        if (auto* control = dynamic_cast<UControl*>(view); control && control->getValue() == window->getCommentValue())
            comment = control;
    ASSERT_NE(comment, nullptr);
    press(comment);
    host.type("kept").key(ui::kKeyReturn);
    run();
    EXPECT_STREQ(preset->text2.text(), "kept");
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

FMemoryStream* dataOf(const char* conditions, int32_t function)
{
    auto* preset = new logicalPreset(conditions, nullptr, function, 0);
    auto* stream = new FMemoryStream;
    EXPECT_TRUE(leWritePresetData(*preset, *stream));
    preset->release();
    return stream;
}

// What the current preset was while the command ran.
std::vector<std::string> gRunWith;
void recordRun(const char*, const char*)
{
    CmStr text;
    if (logicalPreset* current = leCurrentPreset())
        current->getText(text, true);
    gRunWith.emplace_back(text.text());
}

using LogicalPresets = LogicalWindow;

// The transformer's window is the program's skin's view.
class TransformerWindow : public LogicalWindow {
protected:
    TransformerWindow() { EXPECT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile))); }
    ~TransformerWindow() override
    {
        host.runUntilIdle();
        UIWizard::resetForTests();
    }
};

TEST_F(LogicalPresets, TheMenuListsTheStoredPresetsAndRunsOneOnceLeavingTheCurrentPreset)
{
    FPresetList* stored = leStoredPresets();
    ASSERT_NE(stored, nullptr);
    // A file-backed list writes the data and leaves the object with the caller.
    for (const auto& [conditions, function, name] :
         {std::tuple{"Value1 = 60", 0, "Delete 60"}, std::tuple{"Value2 > 5", 6, "Select loud"}}) {
        FMemoryStream* data = dataOf(conditions, function);
        EXPECT_GE(stored->addPreset(data, name, true), 0) << name;
        data->release();
    }
    auto* submenu = new UMenu("Logical Presets");
    PLogicalPresetMenu* menu = PLogicalPresetMenu::install(submenu);
    ASSERT_EQ(submenu->countItems(), 2);
    EXPECT_EQ(submenu->getItem(0)->getTitle(), "Delete 60");
    EXPECT_EQ(submenu->getItem(1)->getTitle(), "Select loud");

    openOver(new logicalPreset("Channel = 3", nullptr, 1, 0));
    logicalPreset*& current = leCurrentPreset();
    if (current)
        current->release();
    current = preset;
    current->retain();
    gRunWith.clear();
    leSetCommandRunner(&recordRun);
    for (int32_t tag : {1, 2, -1}) {
        FMessage chosen(PLogicalPresetMenu::kMenuChosen);
        chosen.setInt("Tag", tag);
        EXPECT_TRUE(menu->handleMessage(&chosen));
    }
    // The second stored preset ran once; the tag without a preset ran nothing.
    ASSERT_EQ(gRunWith.size(), 1u);
    EXPECT_NE(gRunWith[0].find("Value2 > 5"), std::string::npos) << gRunWith[0];
    EXPECT_EQ(current, preset) << "the current preset is back";
    EXPECT_EQ(window->getPreset(), preset) << "the open editor keeps its preset";
    FMessage enable(PLogicalPresetMenu::kMenuEnable);
    EXPECT_EQ(offerMessage(menu, &enable), 1);
    // A preset stored later shows once the menu hears of it.
    FMemoryStream* third = dataOf("Value1 = 1", 0);
    stored->addPreset(third, "Third", true);
    third->release();
    menu->update(stored, 1);
    EXPECT_EQ(submenu->countItems(), 3);
    submenu->release();
    PLogicalPresetMenu::resetForTesting();
    // The menu that went left the list's dependents: a change reaches nothing freed.
    stored->changed(1);
    current->release();
    current = nullptr;
}

// The input transformer window's preset control keeps a module in "Input Transformer": a
// preset stored from module 1 by a click on "Store" and chosen from the control's menu
// while module 2 is shown (its switch clicked) makes module 2 filter as module 1 did, on the
// live path too.
TEST_F(TransformerWindow, TheTransformerWindowStoresTheShownModuleAndTakesAPresetIntoAnother)
{
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    struct Restore {
        ~Restore() { dialogs::setTextPromptBackend(nullptr); }
    } restore;
    InputTransformer transformer;
    auto* modules = dynamic_cast<LeInputTransformer*>(transformer.getEngine());
    ASSERT_NE(modules, nullptr);
    PInputTransformerWindow* opened = PInputTransformerWindow::open(&transformer, "Keys");
    ASSERT_NE(opened, nullptr);
    run();
    ASSERT_NE(opened->getPresetListValue(), nullptr);
    ASSERT_NE(opened->getPresetView(), nullptr);
    EXPECT_TRUE(opened->isAncestorOf(opened->getPresetView()));
    FPresetList* stored = PInputTransformerWindow::storedPresets();
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, leStoredPresets()) << "the transformer keeps a list of its own";

    logicalPreset* first = modules->getModule(0);
    ASSERT_TRUE(first->parseConditions("Value1 = 60"));
    modules->getValue(LeInputTransformer::kModeTag)->changeValue(0);
    const int32_t before = stored->getPresetCount();
    prompts.type("Drop 60");
    press(opened->getPresetView()->getStoreButton());
    ASSERT_EQ(stored->getPresetCount(), before + 1) << "the click on \"Store\" stored nothing";
    EXPECT_EQ(prompts.requests().size(), 1u) << "the name is asked once";
    int32_t index = -1;
    for (int32_t i = 0; i < stored->getPresetCount(); ++i)
        if (std::string(stored->getPresetName(i)) == "Drop 60")
            index = i;
    ASSERT_GE(index, 0);

    press(opened->controlOf(LeInputTransformer::kSelectedTag + 1));
    ASSERT_EQ(modules->getCurrent(), 1) << "the click on \"Module 2\" did not show it";
    EXPECT_EQ(leConditionCount(*modules->getModule(1)), 0);
    // What choosing the preset in the control's pop-up menu does.
    UMenu* menu = opened->getPresetListValue()->createMenu();
    ASSERT_NE(menu, nullptr);
    UMenuItem* item = menu->findItemByTag(index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getTitle(), "Drop 60");
    item->execute();
    menu->release();
    run();
    logicalPreset* second = modules->getModule(1);
    EXPECT_EQ(second->function->getValue(), 0);
    EXPECT_EQ(modules->getValue(LeInputTransformer::kModeTag)->getValue(), 0) << "the mode shows the module's";
    EXPECT_EQ(second->context.liveInput, 1);
    EXPECT_EQ(opened->getFilterList()->getMatrix()->getRowCount(), 1);
    modules->getValue(LeInputTransformer::kActiveTag + 1)->changeValue(1);
    PMidiEvent key(0x90, 60, 100);
    PMidiEvent other(0x90, 61, 100);
    EXPECT_EQ(transformer.processEvent(key), 2) << "module 2 filters the key now";
    EXPECT_EQ(transformer.processEvent(other), 1);
    // Data that is no memory stream leaves the module as it is.
    FStreamCounter counter;
    EXPECT_FALSE(opened->applyPresetData(&counter));
    EXPECT_EQ(leConditionCount(*second), 1);
    opened->close();
    run();
}

TEST_F(LogicalPresets, TakingAStoredPresetMakesItCurrentWithTheOldContext)
{
    openOver(new logicalPreset("Channel = 3", nullptr, 1, 0));
    logicalPreset*& current = leCurrentPreset();
    if (current)
        current->release();
    current = preset;
    current->retain();
    preset->context.leftLocator = 960.0;
    FMemoryStream* data = dataOf("Value1 = 60", 0);
    EXPECT_TRUE(window->applyPresetData(data));
    data->release();
    logicalPreset* taken = window->getPreset();
    EXPECT_NE(taken, preset);
    EXPECT_EQ(current, taken);
    EXPECT_EQ(taken->function->getValue(), 0);
    EXPECT_DOUBLE_EQ(taken->context.leftLocator, 960.0);
    EXPECT_STREQ(window->getInfoValue()->getText().text(), "All Events matching the filter conditions");
    EXPECT_EQ(window->getFilterList()->getMatrix()->getRowCount(), 1);
    // Data that is no memory stream leaves the window as it is.
    FStreamCounter counter;
    EXPECT_FALSE(window->applyPresetData(&counter));
    EXPECT_EQ(window->getPreset(), taken);
    // The window's own preset data reads back to its preset.
    FStream* own = window->createPresetData();
    own->rewind();
    logicalPreset* back = leReadPresetData(*own);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->function->getValue(), 0);
    back->release();
    own->release();
    current->release();
    current = nullptr;
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The skin's view: the controls of the transformer's values where the skin puts them, the
// shown module's lists in the skin's frames, kept there when another module is shown by a
// click; "Init" empties only the module shown.
TEST_F(TransformerWindow, TheWindowIsTheSkinsViewOverTheTransformersValues)
{
    InputTransformer transformer;
    auto* modules = dynamic_cast<LeInputTransformer*>(transformer.getEngine());
    ASSERT_NE(modules, nullptr);
    ASSERT_TRUE(modules->getModule(0)->parseConditions("Value1 = 60"));
    ASSERT_TRUE(modules->getModule(1)->parseConditions("Value1 = 61 AND Value2 > 5"));
    PInputTransformerWindow* opened = PInputTransformerWindow::open(&transformer, "Keys");
    ASSERT_NE(opened, nullptr);
    run();
    EXPECT_EQ(opened->getWidth(), PInputTransformerWindow::kWidth);
    EXPECT_EQ(opened->getHeight(), PInputTransformerWindow::kHeight);
    for (int32_t tag = 0; tag <= LeInputTransformer::kInfoTag; ++tag) {
        UControl* control = opened->controlOf(tag);
        ASSERT_NE(control, nullptr) << "no control of the value " << tag;
        EXPECT_EQ(control->getValue(), modules->getValue(tag)) << tag;
        EXPECT_TRUE(opened->isAncestorOf(control)) << tag;
    }
    EXPECT_EQ(opened->controlOf(LeInputTransformer::kPresetTag), nullptr);
    ASSERT_NE(opened->getPresetView(), nullptr);
    EXPECT_EQ(opened->getPresetView()->getFrame(), URect(492, 340, 772, 392));
    const URect filterFrame(8, 64, 772, 214);
    const URect actionFrame(8, 222, 772, 332);
    EXPECT_EQ(opened->getFilterList()->getFrame(), filterFrame);
    EXPECT_EQ(opened->getActionList()->getFrame(), actionFrame);
    EXPECT_EQ(opened->getFilterList()->getMatrix()->getRowCount(), 1);

    press(opened->controlOf(LeInputTransformer::kSelectedTag + 1));
    ASSERT_EQ(modules->getCurrent(), 1);
    EXPECT_EQ(opened->getFilterList()->getMatrix()->getRowCount(), 2) << "the lists show module 2";
    EXPECT_EQ(opened->getFilterList()->getFrame(), filterFrame);
    EXPECT_EQ(opened->getActionList()->getFrame(), actionFrame);
    EXPECT_TRUE(opened->isAncestorOf(opened->getFilterList()));

    press(opened->controlOf(LeInputTransformer::kInitTag));
    EXPECT_EQ(leConditionCount(*modules->getModule(1)), 0) << "\"Init\" left the module shown";
    EXPECT_EQ(opened->getFilterList()->getMatrix()->getRowCount(), 0);
    EXPECT_EQ(leConditionCount(*modules->getModule(0)), 1) << "\"Init\" emptied another module";
    opened->close();
    run();
}

// Without the skin's view there is no window, and the user is told.
TEST_F(LogicalWindow, WithoutTheSkinsViewTheTransformerOpensNoWindowAndSaysSo)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    InputTransformer transformer;
    EXPECT_EQ(PInputTransformerWindow::open(&transformer, "Keys"), nullptr);
    dialogs::setAlertBackend(nullptr);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The skin has no view \"InputTransformer\".");
    EXPECT_EQ(PInputTransformerWindow::findFor(&transformer), nullptr);
}

}} // namespace
} // namespace lumetra::testing
