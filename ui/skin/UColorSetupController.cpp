/*
 * Runs the editing of a colour set on a clone, workingSet_, and copies the result back on OK.
 * While the base builds the dialog, getValue() and createCustomView() make the parts the skin asks
 * for, so a value, grid or view it never names stays null and the handlers have to allow for that.
 * A pick in a grid or on the wheel or bar arrives in handleMessage(), a changed number or pressed
 * button in update(), which sorts by tag. The shown colour lives in the cell, in the RGB values
 * and in the HLS values, and the handler that hears of a change brings the other forms into step.
 */
#include "ui/skin/UColorSetupController.h"


#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UColorSelector.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URoundSelector.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UColorSet.h"
#include "ui/skin/UColorSetController.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/skin/UIViewElement.h"

namespace lumetra {

namespace {

UTranslatedString kSetupWord{"Setup"};
UTranslatedString kColorWord{"Color"};
UTranslatedString kNewColor{"New Color"};

constexpr int32_t kStandardColorCount = 30;
constexpr int16_t kChosenCellStyle = UColorCell::kOffscreen | UColorCell::kBevel;

void releaseHeld(CmObject* object)
{
    if (object)
        object->release();
}

// A number the skin never asked for reads as 0: with a "red" value alone, rgbChanged() makes
// colours without green or blue.
int32_t valueOf(const UIntValue* value) { return value ? value->getValue() : 0; }

void setValue(UIntValue* value, int32_t to)
{
    if (value)
        value->setValue(to);
}

// The kind is tested before the cast, since getSkinViewRect() needs a view element; an element of
// another kind gives an empty rect.
URect elementRect(UIElement* element)
{
    return element->getKind() >= kSkinView && element->getKind() < kSkinKindCount
               ? getSkinViewRect(static_cast<UIViewElement*>(element))
               : URect();
}

} // namespace

// A set passed in is retained, while one made here already carries the reference this controller
// gives back in the destructor. customSet_ keeps pointing to the caller's own object, so that
// accept() can change it in place.
UColorSetupController::UColorSetupController(UColorSet* basicSet, UColorSet* set, const char* descriptionName)
    : UDialogController(descriptionName)
{
    if (basicSet) {
        basicSet->retain();
        basicSet_ = basicSet;
    } else {
        basicSet_ = createStandardSet();
    }
    customSet_ = set ? set : new UColorSet();
    if (set)
        set->retain();
    workingSet_ = static_cast<UColorSet*>(customSet_->clone());
}

// Gives back the references taken in the constructor, getValue() and buildGrid(). chosenCell_,
// bar_ and wheel_ are left out because they belong to the dialog. A grid retains its set itself,
// so the sets may be let go before the grids.
UColorSetupController::~UColorSetupController()
{
    for (CmObject* value : {static_cast<CmObject*>(red_), static_cast<CmObject*>(green_),
                            static_cast<CmObject*>(blue_), static_cast<CmObject*>(hue_), static_cast<CmObject*>(sat_),
                            static_cast<CmObject*>(lum_), static_cast<CmObject*>(apply_),
                            static_cast<CmObject*>(reset_), static_cast<CmObject*>(insert_),
                            static_cast<CmObject*>(remove_)})
        releaseHeld(value);
    releaseHeld(basicSet_);
    releaseHeld(customSet_);
    releaseHeld(workingSet_);
    releaseHeld(basicGrid_);
    releaseHeld(customGrid_);
}

UColorSet* UColorSetupController::createStandardSet()
{
    auto* set = new UColorSet("Standard Colors");
    // The signed argument makes UColor take a colour number; rgbChanged() passes an unsigned one
    // to give a packed RGB value. Keep the int cast if the type of n changes.
    for (int32_t n = 0; n < kStandardColorCount; ++n)
        set->insertColor(UColor::getColorName(n), UColor(int(n)), -1);
    return set;
}

void UColorSetupController::getTitle(CmStr& text) const
{
    // The conditional yields a temporary string, which the const reference keeps alive to the end
    // of the method.
    const CmStr& name = workingSet_ ? workingSet_->getName() : CmStr();
    text = name.isEmpty() ? kColorWord.getText() : tr(name.text());
    text += " ";
    text += kSetupWord.getText();
}

// The base call returns after the dialog has ended, so the view pointers that createCustomView()
// stores during it are cleared here. The handlers then skip the views. The grids, values and sets
// are held by reference and stay readable after the run.
bool UColorSetupController::createDialog(uint32_t style, const char* title)
{
    const bool shown = UDialogController::createDialog(style, title);
    // The dialog's views went with it.
    chosenCell_ = nullptr;
    bar_ = nullptr;
    wheel_ = nullptr;
    return shown;
}

// --- The description client ------------------------------------------------------------------

UIntValue* UColorSetupController::intValue(UIntValue*& slot, int32_t initial, int32_t tag)
{
    // The initial number is set before the owner, so it cannot come back to this controller
    // through update() as if the user had changed it. Later requests return the same value with
    // its current number.
    if (!slot) {
        slot = new UIntValue(0, 255);
        slot->setValue(initial);
        slot->setOwner(this, tag);
    }
    return slot;
}

// The enabled state is decided once, when the value is made; a later request does not look at it
// again.
UValue* UColorSetupController::buttonValue(UValue*& slot, int32_t tag, bool enabled)
{
    if (!slot) {
        slot = new UValue();
        slot->setOwner(this, tag);
        slot->setEnabled(enabled);
    }
    return slot;
}

UValue* UColorSetupController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    // "insert" and "remove" would change the number of colours, so they start disabled for a set
    // of fixed size.
    const bool resizable = workingSet_ && !workingSet_->isFixedSize();
    struct Entry {
        const char* name;
        UIntValue* UColorSetupController::*slot;
        int32_t initial;
        int32_t tag;
    };
    // Each entry names the member that keeps the value, so one loop serves six members. The three
    // parts of a colour share a tag because their handler reads them together. Red, green and blue
    // start at 255, the white that the chosen-colour cell starts with.
    static constexpr Entry kNumbers[] = {
        {"red", &UColorSetupController::red_, 255, kRgbTag},   {"green", &UColorSetupController::green_, 255, kRgbTag},
        {"blue", &UColorSetupController::blue_, 255, kRgbTag}, {"hue", &UColorSetupController::hue_, 0, kHlsTag},
        {"sat", &UColorSetupController::sat_, 0, kHlsTag},     {"lum", &UColorSetupController::lum_, 255, kHlsTag},
    };
    for (const Entry& entry : kNumbers)
        if (std::strcmp(name, entry.name) == 0)
            return intValue(this->*entry.slot, entry.initial, entry.tag);
    if (std::strcmp(name, "apply") == 0)
        return buttonValue(apply_, kApplyTag, true);
    if (std::strcmp(name, "reset") == 0)
        return buttonValue(reset_, kResetTag, true);
    if (std::strcmp(name, "insert") == 0)
        return buttonValue(insert_, kInsertTag, resizable);
    if (std::strcmp(name, "remove") == 0)
        return buttonValue(remove_, kRemoveTag, resizable);
    return nullptr;
}

// The slot is a reference to basicGrid_ or customGrid_, so building the element again replaces the
// former grid controller instead of leaking it. The returned view's reference passes to the
// caller.
UView* UColorSetupController::buildGrid(UColorSetController*& grid, UColorSet* set, UIElement* element)
{
    releaseHeld(grid);
    grid = new UColorSetController(set);
    const URect rect = elementRect(element);
    UView* view = grid->buildSetupView(rect);
    if (view)
        view->setFrame(rect, true);
    return view;
}

UView* UColorSetupController::createCustomView(UIElement* element, UIDescription* description)
{
    if (!element)
        return nullptr;
    const char* name = element->getName().text();
    const URect rect = elementRect(element);
    if (std::strcmp(name, "BasicColors") == 0)
        return buildGrid(basicGrid_, basicSet_, element);
    // This grid works on the clone, not on customSet_, so cell and name edits made in it can still
    // be dropped by Cancel.
    if (std::strcmp(name, "CustomColors") == 0)
        return buildGrid(customGrid_, workingSet_, element);
    if (std::strcmp(name, "BasicSetName") == 0)
        return new ULabel(rect, tr(basicSet_->getName().text()), 1, ULabel::kAutoSize);
    if (std::strcmp(name, "CustomSetName") == 0)
        return new ULabel(rect, tr(workingSet_->getName().text()), 1, ULabel::kAutoSize);
    // The cell, wheel and bar are handed to the builder and only remembered here, without a
    // reference of their own.
    if (std::strcmp(name, "ChooseColorCell") == 0)
        return chosenCell_ = new UColorCell(rect, UColor(int(UColor::kWhite)), kChosenCellStyle);
    if (std::strcmp(name, "RoundSelector") == 0)
        return wheel_ = new URoundSelector(rect, description ? description->findBitmap("bmColorCircle") : nullptr);
    if (std::strcmp(name, "LumSelector") == 0)
        return bar_ = new ULumSelector(rect);
    return nullptr;
}

// --- Showing a colour -------------------------------------------------------------------------

void UColorSetupController::setRgbValues(uint32_t rgb)
{
    // The masks drop whatever lies above the low 24 bits: 0xFF8040 gives red 255, green 128 and
    // blue 64.
    setValue(red_, int32_t((rgb >> 16) & 0xFF));
    setValue(green_, int32_t((rgb >> 8) & 0xFF));
    setValue(blue_, int32_t(rgb & 0xFF));
}

// The order is hue, lightness, saturation, as in getHLS() and setHLS(), although the views take
// hue and saturation as a pair. Swapped arguments would still compile, as the three are plain
// integers.
void UColorSetupController::showHls(int32_t hue, int32_t lum, int32_t sat)
{
    if (bar_) {
        bar_->setLum(lum);
        bar_->setHueSat(hue, sat);
    }
    if (wheel_)
        wheel_->setHueSat(hue, sat);
}

void UColorSetupController::showColor(const UColor& color)
{
    const UColor shown = color; // the caller's may be a set's shared result
    if (chosenCell_)
        chosenCell_->setColor(shown);
    int32_t h = 0, l = 0, s = 0;
    shown.getHLS(h, l, s);
    setValue(hue_, h);
    setValue(sat_, s);
    setValue(lum_, l);
    showHls(h, l, s);
    setRgbValues(shown.getRGB());
}

// --- Values and buttons -------------------------------------------------------------------------

void UColorSetupController::accept()
{
    // The batch encloses the removal too, so that dependents are not told of the emptied set. The
    // colours are added in index order at -1, as in createStandardSet(), which keeps their order;
    // the set's own name is not copied.
    customSet_->setBatch(true);
    customSet_->removeAll();
    for (int32_t i = 0; i < workingSet_->getCount(); ++i) {
        const UColor color = workingSet_->getColor(i);
        customSet_->insertColor(workingSet_->getColorName(i).text(), color, -1);
    }
    customSet_->setBatch(false);
}

void UColorSetupController::apply()
{
    // Needs a selected colour in the edited grid as the target. The source is the chosen-colour
    // cell or, in a skin without one, the selection in the basic grid; with neither, nothing
    // changes.
    const int32_t index = customGrid_ ? customGrid_->getSelectedIndex() : -1;
    if (index < 0)
        return;
    UColor color;
    if (chosenCell_) {
        chosenCell_->getColor(color);
    } else {
        const int32_t basic = basicGrid_ ? basicGrid_->getSelectedIndex() : -1;
        if (basic < 0)
            return;
        color = basicSet_->getColor(basic);
    }
    workingSet_->setColorAt(index, color);
}

void UColorSetupController::selectColor(int32_t index)
{
    auto* model = new UColorSelector;
    // Both colours are copies: the first has to last through the modal selector for the
    // comparison, the second has to outlive the model released below.
    const UColor before = workingSet_->getColor(index);
    model->setColor(before);
    UColorSelectorDialog::run(model);
    const UColor chosen = model->getColor();
    model->release();
    // The selector ran modally, so the set may have shrunk meanwhile and the index is checked
    // again. An unchanged RGB value writes nothing.
    if (chosen.getRGB() == before.getRGB() || index >= workingSet_->getCount())
        return;
    workingSet_->setColorAt(index, chosen);
    showColor(chosen);
}

void UColorSetupController::reselect(int32_t index)
{
    // After the last of five colours is removed, index 4 meets a count of 4 and becomes 3. An
    // empty set gives -1, as does a call without a selection, and then nothing is selected or
    // shown.
    const int32_t count = workingSet_->getCount();
    if (index >= count)
        index = count - 1;
    if (index >= 0 && customGrid_->selectIndex(index))
        showColor(workingSet_->getColor(index));
}

void UColorSetupController::reset()
{
    // The index is read before the reset, because the grid follows the set and its selection may
    // change with it.
    const int32_t before = customGrid_ ? customGrid_->getSelectedIndex() : -1;
    workingSet_->resetToDefaults();
    if (customGrid_)
        reselect(before);
}

void UColorSetupController::insert()
{
    if (!customGrid_)
        return;
    const int32_t selected = customGrid_->getSelectedIndex();
    // The new colour goes in at the selected position, or at the end without a selection: with
    // three colours and none selected, at is 3.
    const int32_t at = selected >= 0 ? selected : workingSet_->getCount();
    UColor color{int(UColor::kWhite)};
    if (chosenCell_)
        chosenCell_->getColor(color);
    workingSet_->insertColor(kNewColor.getText(), color, at);
    if (customGrid_->selectIndex(at))
        showColor(color);
}

void UColorSetupController::remove()
{
    if (!customGrid_)
        return;
    // With nothing selected this is -1, and both the removal and reselect() do nothing.
    const int32_t selected = customGrid_->getSelectedIndex();
    if (selected >= 0)
        workingSet_->removeColor(selected);
    reselect(selected);
}

void UColorSetupController::rgbChanged()
{
    // Reads all three parts, since the shared tag does not tell which one changed: 255, 128 and 0
    // pack to 0xFF8000.
    const uint32_t rgb = uint32_t(valueOf(red_) & 0xFF) << 16 | uint32_t(valueOf(green_) & 0xFF) << 8 |
                         uint32_t(valueOf(blue_) & 0xFF);
    const UColor color(rgb);
    if (chosenCell_)
        chosenCell_->setColor(color);
    int32_t h = 0, l = 0, s = 0;
    color.getHLS(h, l, s);
    setValue(hue_, h);
    setValue(lum_, l);
    setValue(sat_, s);
    showHls(h, l, s);
}

void UColorSetupController::hlsChanged()
{
    // The bar and wheel get the numbers as set, not ones worked out again from the RGB colour. At
    // saturation 0 the colour is a grey, from which the hue could not be recovered.
    const int32_t h = valueOf(hue_), l = valueOf(lum_), s = valueOf(sat_);
    UColor color;
    color.setHLS(h, l, s);
    setRgbValues(color.getRGB());
    showHls(h, l, s);
    if (chosenCell_)
        chosenCell_->setColor(color);
}

void UColorSetupController::update(CmObject* sender, int32_t hint)
{
    // A controller without a working set takes no part in this, as the handlers below use the set
    // unchecked.
    if (sender && sender->isA("UValue") && workingSet_) {
        switch (static_cast<UValue*>(sender)->getTag()) {
        case kOkTag:
            // The working set belongs to the controller and not to the dialog, so its colours can
            // still be copied after the close.
            closeDialog();
            accepted_ = true;
            accept();
            break;
        case kCancelTag:
            closeDialog();
            accepted_ = false;
            break;
        case kApplyTag: apply(); break;
        case kResetTag: reset(); break;
        case kInsertTag: insert(); break;
        case kRemoveTag: remove(); break;
        case kRgbTag: rgbChanged(); break;
        case kHlsTag: hlsChanged(); break;
        default: break;
        }
    }
    // Goes to FShared directly: the base's update() would close the dialog a second time for OK
    // and Cancel.
    FShared::update(sender, hint);
}

// --- Messages ------------------------------------------------------------------------------------

bool UColorSetupController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("ColorCell Selected")) {
        auto* set = dynamic_cast<UColorSet*>(message->getObject("ColorSet"));
        const int32_t index = message->getInt("Index");
        // The message names its set, so one branch serves both grids. A foreign object or an index
        // outside the set shows nothing, but the message still counts as handled.
        if (set && index >= 0 && index < set->getCount()) {
            showColor(set->getColor(index));
            // A double click on a colour of the edited set opens the colour selector on it;
            // what it applies becomes that colour.
            UController* controller = UController::getController();
            if (set == workingSet_ && controller && controller->isDoubleClick())
                selectColor(index);
        }
        return true;
    }
    if (message->is("HLS Change")) {
        const int32_t hue = message->getInt("Hue"), sat = message->getInt("Sat");
        // The test for bar_ comes first because a null sender would otherwise equal a missing bar.
        const bool fromBar = bar_ && message->getObject("Sender") == static_cast<CmObject*>(bar_);
        int32_t lum = 0;
        if (!fromBar) {
            setValue(hue_, hue);
            setValue(sat_, sat);
            // The wheel has no lightness, so this is taken from the "lum" value and passed to the
            // bar with the new hue and saturation. A change from the bar goes the other way: its
            // lightness is stored, while the hue and saturation values stay as they are.
            lum = valueOf(lum_);
            if (bar_) {
                bar_->setLum(lum);
                bar_->setHueSat(hue, sat);
            }
        } else {
            lum = message->getInt("Lum");
            setValue(lum_, lum);
        }
        UColor color;
        color.setHLS(hue, lum, sat);
        setRgbValues(color.getRGB());
        if (chosenCell_)
            chosenCell_->setColor(color);
        return FShared::handleMessage(message);
    }
    return UDialogController::handleMessage(message);
}

void registerColorSetupControllerClasses()
{
    registerClass<UColorSetupController>(UDialogController::classRecord(),
                                         &createDefaultInstance<UColorSetupController>);
}

} // namespace lumetra
