/*
 * Shows and edits one process-wide export resolution through a text field and a pop-up, and owns
 * the value behind the export switch. The constructor fills the controls from the process-wide
 * settings, and update() writes each user change back to them, using the value's tag to tell the
 * controls apart. The settings outlive the view, so a new view starts from the last choice and the
 * export can read them after the dialog is gone. Skins get the view from makeExportView(), by its
 * registered class name.
 */
#include "score/editor/ScoreExportView.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr int16_t kRows[UExportView::kRowCount] = {72, 75, 100, 200, 300, 360, 600, 1200, 2400};
constexpr uint32_t kFieldStyle = 1;
constexpr uint32_t kMenuStyle = 0x2003;
constexpr int32_t kFieldInset = 60;

} // namespace

int16_t& UExportView::exportResolution()
{
    static int16_t resolution = kMinResolution;
    return resolution;
}

bool& UExportView::exportSwitch()
{
    static bool on = false;
    return on;
}

int16_t UExportView::rowResolution(int32_t row) { return row >= 0 && row < kRowCount ? kRows[row] : 0; }

int32_t UExportView::rowFor(int32_t resolution)
{
    // Relies on kRows being in ascending order. For 250 the rows 72 to 200 are passed over and row
    // 4 (300) is returned; 3000 passes them all and gets row 8 (2400).
    for (int32_t row = 0; row < kRowCount; ++row)
        if (kRows[row] >= resolution)
            return row;
    return kRowCount - 1;
}

int16_t UExportView::parseResolution(const char* text)
{
    if (!text)
        return kMinResolution;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number. Reading stops at the first character that is not a digit: "300 dpi" gives 300, "abc"
    // leaves end at text and gives 72, and 3000 is out of range and gives 72 too.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return kMinResolution;
    // Outside the range is the lowest resolution, not the nearer limit.
    return value < kMinResolution || value > kMaxResolution ? kMinResolution : int16_t(value);
}

UExportView::UExportView() : UView(URect(0, 0, 250, 52), nullptr), text_(new UStringValue()), switch_(new UValue())
{
    text_->setOwner(this, kFieldTag);
    // Set while the value has no owner yet: update() ignores values this view does not own, so the
    // starting state is not taken for a user's change.
    switch_->setValue(exportSwitch() ? 1 : 0);
    switch_->setOwner(this, kSwitchTag);
    field_ = new UTextEdit(URect(5, 5, 190, 23), kFieldStyle, text_, UTranslator::instance().translate("Resolution"),
                           kFieldInset);
    addChild(field_);
    auto* rows = new UMenu();
    for (int32_t row = 0; row < kRowCount; ++row) {
        char title[8];
        std::snprintf(title, sizeof title, "%d", int(kRows[row]));
        rows->addItem(title, kRows[row]);
    }
    menu_ = new UOptionMenu(URect(190, 5, 250, 23), kMenuStyle, rows, "Resolution Menu", 0, false);
    rows->release();
    if (UValue* chosen = menu_->getValue()) {
        chosen->setValue(rowFor(exportResolution()));
        chosen->setOwner(this, kMenuTag);
    }
    addChild(menu_);
    showResolution();
}

UExportView::~UExportView()
{
    // The owner links are cleared so that a value which outlives the view does not point back at a
    // destroyed object. The pop-up's value is only unlinked, as the view holds no reference of its
    // own to it.
    if (menu_ && menu_->getValue())
        menu_->getValue()->setOwner(nullptr, kMenuTag);
    text_->setOwner(nullptr, kFieldTag);
    text_->release();
    // A switch of the description may hold the value longer than the view lives.
    switch_->setOwner(nullptr, kSwitchTag);
    switch_->release();
}

void UExportView::showResolution()
{
    char text[8];
    std::snprintf(text, sizeof text, "%d", int(exportResolution()));
    text_->assign(text);
}

void UExportView::update(CmObject* sender, int32_t hint)
{
    // Other hints and senders go to the base class; past this test the cast to UValue holds.
    if (hint != UValue::kHintChanged || !sender || !sender->isA("UValue")) {
        UView::update(sender, hint);
        return;
    }
    auto* value = static_cast<UValue*>(sender);
    if (value->getOwner() != this)
        return;
    switch (value->getTag()) {
    case kSwitchTag:
        exportSwitch() = value->getValue() != 0;
        break;
    case kMenuTag:
        exportResolution() = rowResolution(value->getValue());
        showResolution();
        break;
    case kFieldTag: {
        exportResolution() = parseResolution(text_->getText().text());
        if (UValue* chosen = menu_ ? menu_->getValue() : nullptr)
            chosen->setValue(rowFor(exportResolution()));
        // Writes the accepted number back, so a rejected entry such as "abc" turns into "72" in
        // the field.
        showResolution();
        break;
    }
    default:
        break;
    }
}

namespace {

// A skin's `<control class="UExportView">`: the view made by its class name, where the
// description places it.
UView* makeExportView(UIControlElement* element, UDescriptionClient*)
{
    if (!element)
        return nullptr;
    CmObject* made = FClassRegistry::getRegistry().createObject("UExportView");
    auto* view = dynamic_cast<UExportView*>(made);
    if (!view) {
        // An object of another class under this name is released here, or it would leak.
        if (made)
            made->release();
        return nullptr;
    }
    const URect at = getSkinViewRect(element);
    // Only the position comes from the description; the size stays 250 by 52. An empty rectangle
    // leaves the constructor's frame.
    if (!at.isEmpty())
        view->setFrame(URect(at.left, at.top, at.left + 250, at.top + 52), false);
    return view;
}

} // namespace

void registerScoreExportViewClasses()
{
    // Both registrations are needed: the control class leads a skin to makeExportView(), which
    // then creates the view through the class registry.
    registerClass<UExportView>(UView::classRecord(), &createDefaultInstance<UExportView>);
    UIWizard::registerControlClass("UExportView", &makeExportView);
}

} // namespace lumetra
