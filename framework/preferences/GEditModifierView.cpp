/*
 * Builds a pane where the user picks a category, then an action in it, and gives that action the
 * modifier keys held down while pressing Assign. While the view is attached, idle calls copy the
 * controller's modifiers into held_ and the display. List and button changes arrive in update,
 * which sends them by tag to chooseCategory or assign. The table definition holds the current
 * group, so drawing and assigning work on the same entries. Assigning writes straight into that
 * group, after asking if another of its entries has the combination.
 */
#include "framework/preferences/GEditModifierView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GEditModifiers.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/USeparatorView.h"

#include <string>

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kColumnFlags = 6;
constexpr int32_t kScrollStyle = 16;

UTranslatedString kNone{"(none)"};
UTranslatedString kAssign{"Assign"};
UTranslatedString kPrompt{"Press the 'Assign' Button while Holding Down Modifier Keys"};
UTranslatedString kOverwrite{"This modifier combination is used by %s.\nDo you want to overwrite it?"};

// Without a current scheme the value comes from a temporary default one, so the layout still gets
// usable sizes.
int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

} // namespace

// --- GEditModifierTableDef ---------------------------------------------------------------------

std::string GEditModifierTableDef::modifierText(int32_t bits, bool noneText)
{
    // No modifiers read "(none)" in the table but leave the live display blank, hence the flag.
    if (bits == 0)
        return noneText ? kNone.getText() : "";
    // Only the low eight bits reach the key code: 0x101 would read the same as 0x01.
    return UKeyCode(0, 0, uint8_t(bits)).getText(true, true);
}

// Answers true even when there is nothing to draw. The row is checked against the group itself,
// not the table's row count, so a row beyond the group stays blank.
bool GEditModifierTableDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!group_ || !port || row < 0 || row >= group_->getCount())
        return true;
    if (column == 0) {
        const char* name = group_->getEntryName(row);
        port->drawTextInRect(tr(name ? name : ""), cell, kLeftAligned, 0);
    } else if (column == 1) {
        port->drawTextInRect(modifierText(group_->getEntryBits(row), true).c_str(), cell, kLeftAligned, 0);
    }
    return true;
}

// --- GEditModifierView -------------------------------------------------------------------------

GEditModifierView::GEditModifierView(const URect& frame, GEditModifierPool* pool)
    : UView(frame, "GEditModifierView"), pool_(pool)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = metric(scheme, SchemeMetric::kMargin);
    const int32_t w = frame.getWidth(), h = frame.getHeight();

    // The list's bottom edge is at three quarters of the height, divided first: a height of 203
    // gives 3 * 50 = 150. The table shares this edge and the controls below are placed from it.
    list_ = new UStringList(URect(m, m, m + kListWidth, 3 * (h / 4)), kListStyle, tr("Categories"));
    for (int32_t i = 0; pool_ && i < pool_->getCount(); ++i)
        list_->addItem(pool_->getGroup(i)->getName().text());
    list_->setSizeMode(0xB00);
    addChild(list_);

    const URect listFrame = list_->getFrame();
    auto* columns = new UColumnList(kColumnFlags);
    columns->addColumn(150, tr("Action"), 20, 0);
    columns->addColumn(80, tr("Modifiers"), 20, 0);
    def_ = new GEditModifierTableDef();
    table_ = new UMatrixView(URect(listFrame.right, listFrame.top, w - m, listFrame.bottom), kTableStyle | kScrollStyle,
                             def_, columns, 16);
    addChild(table_);
    auto* separator = new USeparatorView(list_, table_, 0);
    addChild(separator);
    // Both minimums come from the table's starting width: at 300 they are 100 and 75.
    separator->setFirstMinimum(table_->getFrame().getWidth() / 3);
    separator->setSecondMinimum(table_->getFrame().getWidth() / 4);
    table_->setSizeMode(int16_t(table_->getSizeMode() | 0x400));
    setSizeMode(0xF00);

    const int32_t rowHeight = metric(scheme, SchemeMetric::kDataFieldHeight);
    display_ = new UTextDisplay(URect(m, listFrame.bottom + m, m + kListWidth, listFrame.bottom + m + rowHeight), 3,
                                nullptr, "", 0);
    display_->setSizeMode(0x800);
    addChild(display_);
    const URect shown = display_->getFrame();
    const int32_t buttonHeight = metric(scheme, SchemeMetric::kButtonHeight);
    assign_ = new UTextButton(URect(m, shown.bottom + m, m + kListWidth, shown.bottom + m + buttonHeight), 0, nullptr,
                              kAssign.getText());
    assign_->setOwner(this, kTagAssign);
    assign_->setSizeMode(0x800);
    addChild(assign_);

    // Spans from the top of the display to the bottom of the button, so it can be laid out only
    // once both exist.
    auto* hint = new UFrame(URect(shown.right + m, shown.top, w - m, assign_->getFrame().bottom), 3, "");
    hint->setSizeMode(0xD00);
    auto* prompt = new UTextView(URect(m, m, hint->getWidth(), hint->getHeight() - m), kPrompt.getText(), kLeftAligned);
    if (scheme)
        prompt->setFont(scheme->getFont(0));
    prompt->setSizeMode(0xF00);
    hint->addChild(prompt);
    addChild(hint);

    list_->setSelectionOwner(this, kTagCategory);
    if (list_->getCount() > 0)
        list_->selectRow(0);
    // Loads the first group explicitly, so the table is filled whether or not selecting the row
    // sent an update. It comes last because it needs def_ and table_; with no categories, -1
    // leaves the table empty.
    chooseCategory(list_->getCount() > 0 ? 0 : -1);
}

void GEditModifierView::onAttached(UView* parent)
{
    UView::onAttached(parent);
    enableIdle(true);
}

void GEditModifierView::onDetached(UView* parent)
{
    // Idle calls stop before the base class detaches the view, the reverse of the order in
    // onAttached.
    enableIdle(false);
    UView::onDetached(parent);
}

bool GEditModifierView::onIdle()
{
    UController* controller = UController::getController();
    const int32_t bits = controller ? int32_t(controller->getModifiers()) : 0;
    // The text is set just when the held keys change, not on every idle call. A missing controller
    // counts as no keys held.
    if (bits != held_) {
        held_ = bits;
        display_->setText(GEditModifierTableDef::modifierText(bits, false).c_str());
    }
    return true;
}

void GEditModifierView::chooseCategory(int32_t row)
{
    if (row < 0)
        return;
    // The group is changed before the row count, so rows drawn for the new count read the new
    // group. An unknown name gives a null group and zero rows.
    def_->setGroup(pool_ ? pool_->findGroup(list_->getItem(row).text()) : nullptr);
    GEditModifiers* group = def_->getGroup();
    table_->setRowCount(group ? group->getCount() : 0);
    table_->deselectAll();
    table_->selectRow(0);
}

void GEditModifierView::assign()
{
    GEditModifiers* group = def_->getGroup();
    if (!group)
        return;
    const int32_t target = table_->getFirstSelectedRow();
    if (target < 0 || target >= group->getCount())
        return;
    // Holding no keys clears the target without a question, since any number of entries may have
    // no modifiers.
    if (held_ != 0) {
        for (int32_t i = 0; i < group->getCount(); ++i) {
            if (i == target || group->getEntryBits(i) != held_)
                continue;
            const char* name = group->getEntryName(i);
            std::string message = kOverwrite.getText();
            // The name is put in by plain replacement, not formatting, so a translation lacking
            // "%s" is shown as it stands.
            const size_t at = message.find("%s");
            if (at != std::string::npos)
                message.replace(at, 2, tr(name ? name : ""));
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::caution;
            request.message = message;
            request.buttons = {tr("Overwrite"), tr("Cancel")};
            // Button 1 is Overwrite, the first in the list. Any other answer returns before either
            // entry has changed. If entry 0 has the combination meant for entry 2, Overwrite sets
            // entry 0 to 0 and then gives the bits to entry 2.
            if (dialogs::alertBackend().run(request).button != 1)
                return;
            group->setEntryBits(i, 0);
            table_->redrawRow(i);
            break;
        }
    }
    group->setEntryBits(target, held_);
    table_->redrawRow(target);
}

void GEditModifierView::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    // Senders that are not values belong to the base class; values are handled here and not passed
    // on.
    if (!value) {
        UView::update(sender, hint);
        return;
    }
    // A negative value means no row is selected, so the current category stays.
    if (value->getValue() < 0)
        return;
    if (value->getTag() == kTagCategory)
        chooseCategory(value->getValue());
    else if (value->getTag() == kTagAssign)
        assign();
}

void registerEditModifierViewClass()
{
    registerClass<GEditModifierView>(UView::classRecord(), &createDefaultInstance<GEditModifierView>);
}

} // namespace lumetra
