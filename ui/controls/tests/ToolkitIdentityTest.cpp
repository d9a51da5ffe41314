// The run-time identities of the toolkit's classes: names, base chains in isA order,
// which are made by name, the classes without a name of their own, what clones copy and
// share (under the sanitizers, each side gives up only its own references), and the
// sorted pair array of the container family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/CmSortedPairArray.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/xml/FXmlReader.h"
#include "ui/controls/UBitmapControls.h"
#include "ui/controls/UBitmapFrame.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UMenuButton.h"
#include "ui/controls/UTimeEstimator.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValue.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// One expected row of the catalogue. Having a record and being made by name are separate facts:
// UWindow has a record but is not made here, while UTransparentButton has neither.
struct Identity {
    const char* name;
    std::vector<const char*> bases; // in isA order, direct base first
    // Compared both ways: false demands that the registry finds nothing under the name, so a class
    // that gains a record needs its row changed.
    bool registered;
    bool madeByName; // made here by name (skipped for classes that need their context)
};

// One row per catalogue class that exists in this build.
const Identity kCatalogue[] = {
        {"UCheckBoxBase", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UCustomCheckBox", {"UCheckBoxBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UCustomRadioButton", {"UCheckBoxBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UCheckBox", {"UCustomCheckBox", "UCheckBoxBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"URadioButton", {"UCustomRadioButton", "UCheckBoxBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"URadioValueGroup", {"FShared", "CmObject"}, true, true},
        {"URadioGroup", {"UView", "FShared", "CmObject"}, true, true},
        {"URadioGroupControl", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"USwitchBase", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"USwitch", {"USwitchBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UCustomSwitch", {"USwitch", "USwitchBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UTextSwitch", {"USwitch", "USwitchBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UStateTextSwitch", {"USwitch", "USwitchBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UBlinkSwitch", {"USwitch", "USwitchBase", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UTransparentButton", {"USwitchBase", "UControl", "UView", "FShared", "CmObject"}, false, false},
        {"UDialogControl", {"UControl", "UView", "FShared", "CmObject"}, true, false},
        {"UTextButton", {"UDialogControl", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UScrollBar", {"UDialogControl", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UMenuButton", {"UView", "FShared", "CmObject"}, true, true},
        {"UKnob", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UBitmapKnob", {"UKnob", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UAnimatedKnob", {"UKnob", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UBitmapSlider", {"USlider", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UJoyPad", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UBitmapJoyPad", {"UJoyPad", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UBitmapScale", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UBitmapDisplay", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UImage", {"UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"UScaledImage", {"UImage", "UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"URepeatedImage", {"UImage", "UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"UAnimatedImage", {"UImage", "UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"ULabel", {"UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"USeparator", {"UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"UTextView", {"UDecor", "UView", "FShared", "CmObject"}, true, true},
        {"UTextDisplay", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UKeyCodeEdit", {"UTextEdit", "UTextDisplay", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UValueBox", {"UTextDisplay", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"URationalValueBox", {"UTextDisplay", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"USegmentedValueBox", {"UTextDisplay", "UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UTextEditCell", {"FShared", "CmObject"}, true, false},
        {"UUpDownBox", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UListBox", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UScrollView", {"UView", "FShared", "CmObject"}, true, true},
        {"UScrollClient", {"UView", "FShared", "CmObject"}, true, true},
        {"UScroller", {"CmObject"}, true, false},
        {"UStringList", {"UMatrixView", "UScrollView", "UView", "FShared", "CmObject"}, true, true},
        {"UStringListWithTranslation", {"UStringList", "UMatrixView", "UScrollView", "UView", "FShared", "CmObject"}, true, true},
        {"UStringListDef", {"UMatrixDef", "CmObject"}, true, false},
        {"URowColumn", {"UView", "FShared", "CmObject"}, true, true},
        {"URackView", {"URowColumn", "UView", "FShared", "CmObject"}, true, true},
        {"UExpandableView", {"UView", "FShared", "CmObject"}, true, true},
        {"UMultiPane", {"UView", "FShared", "CmObject"}, true, true},
        {"UValue", {"FShared", "CmObject"}, true, true},
        {"USecondsValue", {"UIntValue", "UValue", "FShared", "CmObject"}, true, true},
        {"UZoomValue", {"UIntValue", "UValue", "FShared", "CmObject"}, true, true},
        {"UColorValue", {"UIntValue", "UValue", "FShared", "CmObject"}, true, true},
        {"UFloatValue", {"UValue", "FShared", "CmObject"}, true, true},
        {"UStringValue", {"UValue", "FShared", "CmObject"}, true, true},
        {"UStringListValue", {"UIntValue", "UValue", "FShared", "CmObject"}, true, true},
        {"URationalValue", {"UValue", "FShared", "CmObject"}, true, true},
        {"UColorCell", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UColorCellArray", {"UControl", "UView", "FShared", "CmObject"}, true, true},
        {"UColorSelector", {"CmObject"}, true, false},
        {"UColorSelectorDialog", {"UModalDialog", "UWindow", "UView", "FShared", "CmObject"}, true, false},
        {"UWindow", {"UView", "FShared", "CmObject"}, true, false},
        {"UFullScreenWindow", {"UWindow", "UView", "FShared", "CmObject"}, true, false},
        {"UPopupSlider", {"UPopupWindow", "UWindow", "UView", "FShared", "CmObject"}, true, false},
        {"URect", {"CmObject"}, true, true},
        {"UColor", {"CmObject"}, true, true},
        {"UColorSpace", {"CmObject"}, true, false},
        {"UAbstractPalette", {"CmObject"}, true, false},
        {"UBrush", {"CmObject"}, true, true},
        {"UPolygon", {"CmObject"}, true, true},
        {"UTransform", {"CmObject"}, true, true},
        {"UTransform2D", {"CmObject"}, true, true},
        {"UBitmap", {"FShared", "CmObject"}, true, true},
        {"UTexture", {"UBitmapResource", "UBitmap", "FShared", "CmObject"}, true, true},
        {"UScreen", {"UPhysicalDrawDevice", "UDrawDevice", "FShared", "CmObject"}, true, false},
        {"USprite", {"FShared", "CmObject"}, true, false},
        {"URubberBand", {"FShared", "CmObject"}, true, false},
        {"UScale", {"FShared", "CmObject"}, true, false},
        {"UResLoader", {"CmObject"}, true, false},
        {"UClipboard", {"UDataPackage", "FShared", "CmObject"}, true, false},
        {"UMenu", {"FShared", "CmObject"}, true, false},
        {"CmString", {"FShared", "CmObject"}, true, false},
        {"FResourceEntry", {"FFileArchiveNode", "CmILink", "CmObject"}, true, false},
        {"FCompressionEngine", {"FShared", "CmObject"}, true, false},
        {"FAttributeValue", {"CmObject"}, true, false},
        {"UTimeEstimator", {"CmObject"}, true, true},};

// Bases some classes do not answer to by their own rules, which their callers rely on:
// views that hand an operation to every control below them must reach a radio group
// control's buttons; code that asks for "UIntValue" treats a string list value as another
// kind; a texture is not handled as a resource bitmap.
bool isWithheld(const char* name, const char* base)
{
    // The pairs hold std::string so that the comparison with the plain character pointers below
    // goes by text and not by address.
    static const std::pair<std::string, std::string> kWithheld[] = {
        {"URadioGroupControl", "UControl"}, {"UStringListValue", "UIntValue"}, {"UTexture", "UBitmapResource"}};
    for (const auto& [n, b] : kWithheld)
        if (n == name && b == base)
            return true;
    return false;
}

// Takes the window and the place() helper used by the clone test from its fixture.
class ToolkitIdentities : public GestureTest {};

// Checks each row in two stages: first the registry's record and its chain, which needs no object,
// then, where the row allows it, an object made by name. The two can differ on purpose, since an
// object may deny a base that its record lists.
TEST_F(ToolkitIdentities, EveryClassAnswersItsNameAndItsChainInOrder)
{
    FClassRegistry& registry = FClassRegistry::getRegistry();
    for (const Identity& row : kCatalogue) {
        SCOPED_TRACE(row.name);
        const FClass* record = registry.findClass(row.name);
        EXPECT_EQ(record != nullptr, row.registered);
        if (record) {
            // The record's bases are the chain, direct base first, ending at CmObject.
            std::vector<std::string> chain;
            // Starts at the record's base, so the class itself is not part of the chain. For
            // UImage it collects UDecor, UView, FShared, CmObject.
            for (const FClass* base = record->getBase(); base; base = base->getBase())
                chain.push_back(base->getName());
            // Both sides are vectors of std::string, so texts are compared, and a missing,
            // additional or swapped base fails the row.
            EXPECT_EQ(chain, std::vector<std::string>(row.bases.begin(), row.bases.end()));
        }
        // Rows that need their context end here, with only their record checked.
        if (!row.madeByName)
            continue;
        CmObject* made = registry.createObject(row.name);
        // A failed ASSERT leaves the whole test, so the rows after this one are not looked at; the
        // EXPECT checks let the loop go on.
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), row.name);
        // The same record object is expected, not just one with an equal name.
        EXPECT_EQ(made->getClassInfo(), record);
        // isTypeOf answers for the exact class, isA for the class and its bases. An object of
        // UScaledImage is a UImage by isA but not by isTypeOf.
        EXPECT_TRUE(made->isTypeOf(row.name));
        EXPECT_TRUE(made->isA(row.name));
        for (const char* base : row.bases) {
            // The record check above still demands the withheld base in the chain; only the
            // object's own answer is no. A URadioGroupControl denies UControl, yet the loop goes
            // on and expects yes for UView, FShared and CmObject.
            if (isWithheld(row.name, base)) {
                EXPECT_FALSE(made->isA(base));
                continue;
            }
            EXPECT_TRUE(made->isA(base)) << base;
            EXPECT_FALSE(made->isTypeOf(base)) << base;
        }
        // Guards against an isA that says yes to everything, which the checks on real bases would
        // not notice.
        EXPECT_FALSE(made->isA("UNoSuchClass"));
        // Each made object belongs to the test and is given up here, by the same call for shared
        // kinds such as views and for plain ones such as URect.
        made->release();
    }
    // UTransparentButton names itself but has no record: it answers USwitchBase's.
    UTransparentButton transparent;
    // The loop checked only that this class has no record, because its row is left before an
    // object is made. The name it answers and the record it borrows are therefore checked on an
    // object built directly.
    EXPECT_STREQ(transparent.getClassName(), "UTransparentButton");
    EXPECT_EQ(transparent.getClassInfo(), USwitchBase::classRecord());
    EXPECT_EQ(registry.findClass("UTransparentButton"), nullptr);
}

// Objects of these classes answer a base's name, and their clones are really of that base. Since
// source and copy give the same name, only dynamic_cast can show that the derived part is gone
// from the copy.
TEST_F(ToolkitIdentities, ClassesWithoutANameOfTheirOwnAnswerAndCloneAsTheirBase)
{
    auto* face = new UBitmap(UPoint(12, 60));
    // Declared before the three boxes so that it outlives them: locals are destroyed in reverse
    // order, and the boxes refer to this value.
    UIntValue value(0, 1);
    UBitmapCheckBox bitmapBox(URect(0, 0, 50, 20), &value, "B", face);
    UBitmapRadioButton bitmapRadio(URect(0, 0, 50, 20), &value, "R", face);
    USchemeCheckBox schemeBox(URect(0, 0, 50, 20), &value, "S");
    // Makes sure that at least one box is in radio mode when the loop compares the copy's mode
    // with its source's.
    schemeBox.setRadioMode(true);
    // The casts give the three pointers one type, without which the braced list could not be
    // deduced for the loop.
    for (UCheckBoxBase* box : {static_cast<UCheckBoxBase*>(&bitmapBox), static_cast<UCheckBoxBase*>(&bitmapRadio),
                               static_cast<UCheckBoxBase*>(&schemeBox)}) {
        EXPECT_STREQ(box->getClassName(), "UCheckBoxBase");
        EXPECT_TRUE(box->isTypeOf("UCheckBoxBase"));
        // The chain stops short as well: the boxes do not pass for the sibling UCustomCheckBox,
        // which has a name of its own.
        EXPECT_FALSE(box->isA("UCustomCheckBox"));
        auto* copy = static_cast<UCheckBoxBase*>(box->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(dynamic_cast<UBitmapCheckBox*>(copy), nullptr); // a plain base copy
        EXPECT_EQ(dynamic_cast<USchemeCheckBox*>(copy), nullptr);
        EXPECT_EQ(copy->isRadioMode(), box->isRadioMode());
        // The copy points to the very same value object, not to an equal one, so it has to be
        // released before the value goes.
        EXPECT_EQ(copy->getValue(), &value);
        EXPECT_EQ(copy->getParent(), nullptr);
        copy->release();
    }
    // One reference is the test's own and one belongs to each of the two bitmap boxes, 1 + 2 = 3;
    // the scheme box was given no bitmap. A clone that kept the bitmap would raise the count.
    EXPECT_EQ(face->getRetainCount(), 3); // the clones took none
    // Gives up only the test's reference; the two boxes still hold theirs until the end of the
    // test.
    face->release();
    // A window menu answers and clones as a menu.
    UWindowMenu* windows = new UWindowMenu("Window");
    windows->addItem("Tile", 5);
    EXPECT_STREQ(windows->getClassName(), "UMenu");
    auto* menuCopy = static_cast<UMenu*>(windows->clone());
    ASSERT_NE(menuCopy, nullptr);
    // The name cannot tell the two apart, as the source answers "UMenu" too.
    EXPECT_EQ(dynamic_cast<UWindowMenu*>(menuCopy), nullptr);
    EXPECT_EQ(menuCopy->getTitle(), "Window");
    ASSERT_NE(menuCopy->getItemByNumber(1), nullptr);
    // The entry added to the source is found in the copy under number 1, with its tag 5.
    EXPECT_EQ(menuCopy->getItemByNumber(1)->getTag(), 5);
    // The ID is the one thing here that must not be copied, so that the two menus can be told
    // apart by it.
    EXPECT_NE(menuCopy->getMenuID(), windows->getMenuID());
    // The source goes first, so the copy's release must work without it.
    windows->release();
    menuCopy->release();
    // An XML attribute is a plain object; its copy has texts of its own, empty for none.
    FXmlAttribute attribute("name", nullptr);
    EXPECT_STREQ(attribute.getClassName(), "CmObject");
    auto* attributeCopy = static_cast<FXmlAttribute*>(attribute.clone());
    EXPECT_STREQ(attributeCopy->name.text(), "name");
    EXPECT_STREQ(attributeCopy->value.text(), "");
    // The copy is deleted directly, while the original lives on the stack and ends with the test.
    delete attributeCopy;
}

// Several blocks give up the source before they read the copy. If the copy shared something
// without holding its own reference, that read would touch freed memory, which the sanitizers
// report; a reference too many shows in the counts or as a leak.
TEST_F(ToolkitIdentities, ClonesTakeTheirOwnReferencesAndViewsStartDetached)
{
    // A brush's pattern outlives the brush it was copied from.
    auto* pattern = new UBitmap(UPoint(8, 8));
    // The literal alone would be an int; the cast picks the constructor that takes a uint32_t, and
    // the same number is read back from a pixel below.
    pattern->fillColor(UColor(uint32_t(0x336699)));
    auto* brush = new UBrush();
    brush->setBitmapPattern(pattern);
    brush->alpha = 0.25f;
    // From here on the brush alone keeps the pattern alive, so deleting the brush leaves the
    // pattern to the copy's reference.
    pattern->release();
    auto* brushCopy = static_cast<UBrush*>(brush->clone());
    delete brush;
    EXPECT_FLOAT_EQ(brushCopy->alpha, 0.25f); // a clone copies the alpha too
    ASSERT_NE(brushCopy->getBitmapPattern(), nullptr);
    // Reads a pixel and not just the pointer, since a pointer to a freed bitmap would still not be
    // null.
    EXPECT_EQ(static_cast<UBitmap*>(brushCopy->getBitmapPattern())->getPixels()->color(3, 3).packed(), 0x336699u);
    delete brushCopy;
    // A bitmap's copy has pixels of its own.
    auto* bitmap = new UBitmap(UPoint(4, 4));
    bitmap->fillColor(UColor(uint32_t(0x102030)));
    auto* bitmapCopy = static_cast<UBitmap*>(bitmap->clone());
    // Checks independence in both directions: painting the copy white must leave the source at
    // 0x102030, and releasing the source must leave the copy white.
    bitmapCopy->fillColor(UColor(uint32_t(0xFFFFFF)));
    EXPECT_EQ(bitmap->getPixels()->color(1, 1).packed(), 0x102030u);
    bitmap->release();
    EXPECT_EQ(bitmapCopy->getPixels()->color(1, 1).packed(), 0xFFFFFFu);
    bitmapCopy->release();
    // A control in a window: the copy is detached, shares the value with a reference of
    // its own, and is not its dependent.
    UIntValue value(0, 10);
    auto* box = place(new UCheckBox(URect(10, 10, 100, 30), &value, "Copy me"));
    auto* boxCopy = static_cast<UCheckBox*>(box->clone());
    ASSERT_NE(boxCopy, nullptr);
    EXPECT_STREQ(boxCopy->getClassName(), "UCheckBox");
    EXPECT_EQ(boxCopy->getParent(), nullptr);
    EXPECT_EQ(boxCopy->getFrame(), box->getFrame());
    EXPECT_STREQ(boxCopy->getName().text(), "Copy me");
    // The value on the stack counts 1 for itself, 1 for the box and 1 for the copy. After both
    // controls are released it has to be back at 1; a lower count would mean that a control gave
    // up a reference it never took.
    EXPECT_EQ(value.getRetainCount(), 3);
    // Taking the box out of the window leaves it alive, so it still has to be released by the
    // test.
    window->removeChild(box);
    box->release();
    boxCopy->release();
    EXPECT_EQ(value.getRetainCount(), 1);
    // A menu button shares its menu; a bar and a frame their bitmaps.
    auto* menu = new UMenu("M");
    UMenuButton menuButton(URect(0, 0, 80, 20), "M");
    menuButton.setMenu(menu);
    auto* buttonCopy = static_cast<UMenuButton*>(menuButton.clone());
    EXPECT_EQ(buttonCopy->getMenu(), menu);
    // The test, the button and the copy hold one reference each. After the two releases below, the
    // button on the stack holds the last one.
    EXPECT_EQ(menu->getRetainCount(), 3);
    buttonCopy->release();
    menu->release();
    auto* collection = new UBitmapCollection(new UBitmap(UPoint(12, 20)));
    auto* bar = new UBitmapScrollBar(URect(0, 0, 12, 100), collection, 1, nullptr, true, 3, 4);
    auto* barCopy = static_cast<UBitmapScrollBar*>(bar->clone());
    // The bar goes before the copy is asked for its bitmaps and arrow length, so both answers must
    // come from the copy's own state.
    bar->release();
    EXPECT_EQ(barCopy->getBitmaps(), collection);
    EXPECT_EQ(barCopy->getArrowLength(), 10);
    // The test's reference has kept the collection alive for the pointer comparison; now the
    // copy's reference is the last one used.
    collection->release();
    barCopy->release();
    UBitmapFrame frame(URect(0, 0, 50, 50));
    auto* corner = new UBitmap(UPoint(3, 3));
    frame.setBitmap(UBitmapFrame::kTopLeft, corner);
    frame.setBorderWidths(3, 3, 3, 3);
    auto* frameCopy = static_cast<UBitmapFrame*>(frame.clone());
    EXPECT_EQ(frameCopy->getBitmap(UBitmapFrame::kTopLeft), corner);
    // Borders of 3 on each side of a 50 by 50 frame leave 3 to 50 - 3 = 47 both ways, so the copy
    // has taken the border widths as well as the bitmap.
    EXPECT_EQ(frameCopy->getBounds(), URect(3, 3, 47, 47));
    // Test, frame and copy hold one reference each.
    EXPECT_EQ(corner->getRetainCount(), 3);
    frameCopy->release();
    corner->release();
    // Windows hold a native window: they refuse to clone.
    EXPECT_EQ(window->clone(), nullptr);
}

// A value kind with a name of its own but no copy, and one without a name of its own.
class NamedKind : public UIntValue {
    // Gives the class its own name and record but no clone of its own, and that difference from
    // PlainKind decides the outcome at the end of the next test.
    LUMETRA_DECLARE_CLASS(NamedKind, UIntValue)
};
class PlainKind : public UIntValue {};

// Covers what a copied value takes over (number, range, mode, flags, tag and owner), what it
// leaves behind (dependents and the reference count), and which kinds refuse to be copied.
TEST_F(ToolkitIdentities, ValuesCloneTheirKindRangeAndValueButNotTheirDependents)
{
    // Declared first so that it is destroyed last; the value and its copy both point to it.
    CmObject owner;
    // The argument is the mode, which the copy has to answer as 1 below.
    USecondsValue seconds(1);
    seconds.setValue(3600);
    seconds.setOwner(&owner, 7);
    seconds.setEnabled(false);
    UIntValue watcherValue(0, 1);
    // Gives the source a dependent, so that releasing the copy would show it if the copy had taken
    // the dependent over.
    seconds.addDependent(&watcherValue);
    auto* copy = static_cast<USecondsValue*>(seconds.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "USecondsValue");
    EXPECT_EQ(copy->getValue(), 3600);
    EXPECT_EQ(copy->getMax(), seconds.getMax());
    EXPECT_EQ(copy->getMode(), 1);
    EXPECT_EQ(copy->getFlags(), seconds.getFlags());
    EXPECT_EQ(copy->getTag(), 7);
    // The owner is the same object, not a copy of it.
    EXPECT_EQ(copy->getOwner(), &owner);
    // The count starts afresh at 1 whatever the source's count is, so the single release below
    // ends the copy.
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release(); // tells no dependent: it has none
    // The watcher is declared after the value and so is destroyed before it; left in the list, it
    // would be a dangling dependent when the value itself goes.
    seconds.removeDependent(&watcherValue);
    // Texts and lists are the copy's own.
    UStringValue text("abc");
    auto* textCopy = static_cast<UStringValue*>(text.clone());
    // Changes the source after cloning, so a copy that shared the text would now read "changed".
    text.assign("changed");
    EXPECT_STREQ(textCopy->getText().text(), "abc");
    textCopy->release();
    // The null pointer ends the list and is not counted, hence the 2 strings expected below.
    const char* texts[] = {"one", "two", nullptr};
    auto* list = new UStringListValue(texts);
    // Index 1 stands for "two"; the copy has to bring both the strings and this choice along.
    list->setValue(1);
    auto* listCopy = static_cast<UStringListValue*>(list->clone());
    list->release();
    ASSERT_EQ(listCopy->countStrings(), 2);
    EXPECT_STREQ(listCopy->getStringAt(1), "two");
    EXPECT_EQ(listCopy->getValue(), 1);
    listCopy->release();
    // These kinds are made by name with their default state, and only the name of the copy is
    // checked. UIntValue and UScrollValue have no row of their own in the catalogue, so this is
    // where they are made by name.
    for (const char* name : {"UIntValue", "UFloatValue", "URationalValue", "UScrollValue", "UColorValue", "UZoomValue"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        CmObject* made2 = made->clone();
        ASSERT_NE(made2, nullptr) << name;
        EXPECT_STREQ(made2->getClassName(), name);
        // The copy goes first and the source second, each by its own reference.
        made2->release();
        made->release();
    }
    // A kind of its own that does not copy itself refuses; one without a name clones as
    // its base.
    NamedKind named;
    // Null instead of a UIntValue: a copy that answered another name than its source would pass
    // for the wrong kind.
    EXPECT_EQ(named.clone(), nullptr);
    PlainKind plain;
    plain.setValue(1);
    CmObject* plainCopy = plain.clone();
    ASSERT_NE(plainCopy, nullptr);
    // PlainKind answers its base's name, so a UIntValue is an acceptable copy for it; the number 1
    // still comes along.
    EXPECT_EQ(dynamic_cast<PlainKind*>(plainCopy), nullptr);
    EXPECT_EQ(static_cast<UIntValue*>(plainCopy)->getValue(), 1);
    plainCopy->release();
}

// Needs no window and so no fixture. The checks run in sequence on one array, and the later ones
// count on the entry removed halfway.
TEST(SortedPairArray, EqualKeysKeepTheirOrderAndMissesAnswerTheDefaultEntry)
{
    // The first argument is the initial capacity, the second the number of places added when the
    // array is full.
    CmSortedPairArray array(10, 10);
    int32_t n = 0;
    // The value records the order of adding, so that equal keys can be told apart: 5 gets 1, 3
    // gets 2, the second 5 gets 3 and 1 gets 4. Sorted by key this gives {1,4}, {3,2}, {5,1},
    // {5,3}, with the older 5 in front.
    for (int32_t key : {5, 3, 5, 1})
        EXPECT_TRUE(array.add({key, ++n}));
    std::vector<CmPairEntry> entries;
    for (int32_t i = 0; i < array.getCount(); ++i)
        entries.push_back(array.at(i));
    EXPECT_EQ(entries, (std::vector<CmPairEntry>{{1, 4}, {3, 2}, {5, 1}, {5, 3}}));
    // Only the key of the probe counts; its value 0 matches no entry. Of the two entries with key
    // 5 the first one answers, with value 1.
    EXPECT_EQ(array.find({5, 0}).value, 1);
    EXPECT_TRUE(array.contains({3, 0}));
    EXPECT_FALSE(array.contains({4, 0}));
    // A miss yields an entry and not a null pointer, so a caller has to ask isPlaceholder to tell
    // it from a real one.
    EXPECT_TRUE(array.isPlaceholder(array.find({4, 0})));
    EXPECT_EQ(array.occurrencesOf({5, 0}), 2);
    // Index limits: count and -1 are outside.
    EXPECT_FALSE(array.removeAt(array.getCount()));
    EXPECT_TRUE(array.isPlaceholder(array.at(-1)));
    EXPECT_TRUE(array.isPlaceholder(array.at(array.getCount())));
    EXPECT_FALSE(array.isPlaceholder(array.at(array.getCount() - 1)));
    // Removes one entry and not every equal one, which leaves {1,4}, {3,2}, {5,3} for the iterator
    // and the copy below.
    EXPECT_TRUE(array.remove({5, 0}));
    EXPECT_EQ(array.find({5, 0}).value, 3); // the first of them went
    // The iterator walks forward and back; outside it answers the default entry.
    auto iterator = array.newIterator();
    EXPECT_EQ(iterator->next().key, 1);
    iterator->last();
    // Straight after last(), previous() answers the last entry itself, key 5, and not the 3 before
    // it.
    EXPECT_EQ(iterator->previous().key, 5);
    // A copy keeps order and capacity.
    CmSortedPairArray copy(array);
    // Three entries are left after the removal; the size compared next is the capacity, which is a
    // different number from the count.
    EXPECT_EQ(copy.getCount(), 3);
    EXPECT_EQ(copy.getSize(), array.getSize());
    EXPECT_EQ(copy.at(2), (CmPairEntry{5, 3}));
    // Growth step 0: a full array refuses the add and stays as it was.
    CmSortedPairArray fixed(2, 0);
    EXPECT_TRUE(fixed.add({2, 1}));
    EXPECT_TRUE(fixed.add({1, 2}));
    // Key 0 would belong at the front, so a refused add that had already moved the entries would
    // show at index 0, where {1,2} has to stay.
    EXPECT_FALSE(fixed.add({0, 3}));
    EXPECT_EQ(fixed.getCount(), 2);
    EXPECT_EQ(fixed.at(0), (CmPairEntry{1, 2}));
    // An initial capacity of 0 allocates nothing and grows by the step.
    CmSortedPairArray empty(0, 10);
    EXPECT_EQ(empty.getSize(), 0);
    // The first add has no room and takes one growth step: 0 + 10 = 10.
    EXPECT_TRUE(empty.add({7, 7}));
    EXPECT_EQ(empty.getSize(), 10);
    // The word array finds whole words.
    CmWordArray words(4, 4);
    // 0x10002 and 2 have the same low 16 bits, so a comparison of half words would count three
    // matches instead of two. The last check does the same for the high half, which 0x10000 shares
    // with 0x10002.
    for (int32_t w : {0x10002, 2, 0x10002})
        words.add(w);
    EXPECT_EQ(words.occurrencesOf(0x10002), 2);
    EXPECT_TRUE(words.contains(2));
    EXPECT_FALSE(words.contains(0x10000));
}

}} // namespace
} // namespace lumetra::testing
