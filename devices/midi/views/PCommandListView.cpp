/*
 * Shows a remote's command buttons as a table and edits what each one runs. The definition looks
 * up every cell's text in the studio's settings, keyed by the remote's and the button's names, and
 * keeps no copy. A click builds a menu, the chosen entry changes the stored description, and the
 * list view's dependents hear of it. Remotes that are MIDI remotes too get a container that passes
 * "Apply" down and changes up.
 */
#include "devices/midi/views/PCommandListView.h"

#include <vector>

#include "devices/core/PStudio.h"
#include "devices/midi/PRemote.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

UTranslatedString kButtonTitle{"Button"};
UTranslatedString kCategoryTitle{"Category"};
UTranslatedString kCommandTitle{"Command"};
UTranslatedString kNotAssigned{"Not Assigned"};

constexpr const char* kMenuTitle = "Popup";
// A press selects at once, so the cell's menu tracks the same press.
constexpr int32_t kTableStyle =
    UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UMatrixView::kClickSelects | UScrollView::kHeader;
constexpr int32_t kLeftAligned = 1;
// The container's children stack top to bottom.
constexpr int32_t kTopToBottom = URowColumn::kColumn;

bool isApply(const FMessage* message) { return message && message->is("Apply"); }

} // namespace

// --- PCommandListDef -----------------------------------------------------------------------------

const char* PCommandListDef::buttonName(int32_t row) const
{
    // Null without a remote or without a button in that row. The other methods use this as their
    // test for a valid row.
    PRemoteCommandButton* button = remote_ ? remote_->getCommandButton(row) : nullptr;
    return button ? button->getName() : nullptr;
}

const char* PCommandListDef::getRowText(int32_t row) { return buttonName(row); }

PCommandDesc* PCommandListDef::getAssignment(int32_t row) const
{
    const char* name = buttonName(row);
    PStudio* studio = PStudio::getStudio();
    if (!name || !studio)
        return nullptr;
    // remote_ is not null here, since without it there would be no name. An object of another type
    // stored under the key counts as no assignment.
    return dynamic_cast<PCommandDesc*>(studio->getDefaultObject(remote_->getName().text(), name));
}

CmStr PCommandListDef::getCellText(int32_t column, int32_t row) const
{
    if (column == kButtonColumn) {
        const char* name = buttonName(row);
        return CmStr(name ? name : "");
    }
    // From here on the row needs an assignment; a button never stored shows two empty cells beside
    // its name.
    const PCommandDesc* desc = getAssignment(row);
    if (!desc)
        return CmStr();
    if (column == kCategoryColumn)
        return CmStr(desc->category.isEmpty() ? "" : tr(desc->category.text()));
    if (column == kCommandColumn) {
        // A command is found by category and name together. If the pair is not known to the
        // manager, the cell stays empty although the names are still stored.
        const GCommand* command =
            GCommandManager::instance().findCommand(desc->category.text(), desc->command.text());
        return CmStr(command ? tr(command->getDisplayName().text()) : "");
    }
    return CmStr();
}

void drawTableCellText(UDrawPort* port, const CmStr& text, const URect& cell)
{
    if (port && !text.isEmpty())
        port->drawTextInRect(text.text(), cell, kLeftAligned, PCommandListDef::kTextInset);
}

int32_t popUpAtTableCell(const UMatrixView* table, UMenu* menu, const URect& cell)
{
    // The cell is in the coordinates of the table's client view, while the menu opens in global
    // ones. localToGlobal changes the corner in place; without a client it is used unconverted.
    UPoint corner(cell.left, cell.top);
    if (table)
        if (UView* client = table->getMatrixClient())
            client->localToGlobal(corner);
    return menu->popUp(corner, -1, nullptr);
}

bool PCommandListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    drawTableCellText(port, getCellText(column, row), cell);
    return true;
}

// Entry 0 is "Not Assigned" and category i stands at entry i + 1, the numbering chooseCategory()
// undoes. Category 2 is entry 3, and choosing 3 fetches category 3 - 1 = 2.
UMenu* PCommandListDef::makeCategoryMenu(int32_t row) const
{
    if (!buttonName(row))
        return nullptr;
    const PCommandDesc* desc = getAssignment(row);
    auto* menu = new UMenu(kMenuTitle);
    UMenuItem* none = menu->appendItem(kNotAssigned.getText(), 0);
    // An assignment without a category is marked; a button never stored marks nothing.
    none->setChecked(desc && desc->category.isEmpty());
    const GCommandManager& manager = GCommandManager::instance();
    for (int32_t i = 0; i < manager.countCategories(); ++i) {
        const GCommandCategory* category = manager.getCategoryAt(i);
        UMenuItem* item = menu->appendItem(tr(category->getName().text()), i + 1);
        item->setChecked(desc && !desc->category.isEmpty() && desc->category.compare(category->getName().text()) == 0);
    }
    return menu;
}

UMenu* PCommandListDef::makeCommandMenu(int32_t row) const
{
    const PCommandDesc* desc = getAssignment(row);
    const GCommandCategory* category = desc ? GCommandManager::instance().findCategory(desc->category.text()) : nullptr;
    if (!category)
        return nullptr;
    // No extra entry leads this menu, so the entry index is the command's index and
    // chooseCommand() uses it unshifted.
    auto* menu = new UMenu(kMenuTitle);
    for (int32_t i = 0; i < category->countCommands(); ++i) {
        const GCommand* command = category->getCommandAt(i);
        UMenuItem* item = menu->appendItem(tr(command->getDisplayName().text()), i + 1);
        item->setChecked(command->getName().compare(desc->command.text()) == 0);
    }
    return menu;
}

// Takes -1 for a dismissed menu and then changes nothing. Choosing 0 empties both names but keeps
// the stored object, which is what lets the menu mark "Not Assigned" afterwards.
void PCommandListDef::chooseCategory(int32_t row, int32_t index)
{
    const char* name = buttonName(row);
    PStudio* studio = PStudio::getStudio();
    if (!name || !studio || index < 0)
        return;
    PCommandDesc* desc = getAssignment(row);
    if (index == 0) {
        if (desc) {
            desc->category = "";
            desc->command = "";
        }
    } else {
        const GCommandCategory* category = GCommandManager::instance().getCategoryAt(index - 1);
        if (!category)
            return;
        if (desc) {
            desc->category = category->getName();
            // The old command belonged to the old category, so it is cleared and must be chosen
            // anew.
            desc->command = "";
        } else {
            // The first choice for a button creates its description. The studio is given the new
            // object, and it is not released here.
            studio->setDefaultObject(remote_->getName().text(), name, new PCommandDesc(category->getName().text(), ""));
        }
    }
    if (view_)
        view_->redrawRow(row);
}

void PCommandListDef::chooseCommand(int32_t row, int32_t index)
{
    PCommandDesc* desc = getAssignment(row);
    const GCommandCategory* category = desc ? GCommandManager::instance().findCategory(desc->category.text()) : nullptr;
    const GCommand* command = category && index >= 0 ? category->getCommandAt(index) : nullptr;
    if (!command)
        return;
    // The stored object itself is changed, so no second call to the studio is needed.
    desc->command = command->getName();
    if (view_)
        view_->redrawRow(row);
}

// The table's parent is the list view. In a container, that view has the container as a dependent,
// which passes the change on to its own dependents.
void PCommandListDef::announceChange() const
{
    if (UView* parent = view_ ? view_->getParent() : nullptr)
        parent->changed(1);
}

bool PCommandListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (row < 0 || !buttonName(row))
        return false;
    if (column == kCategoryColumn) {
        if (UMenu* menu = makeCategoryMenu(row)) {
            const int32_t chosen = popUpAtTableCell(view_, menu, cell);
            // Only the entry index is needed from here on, so the menu goes before the choice is
            // applied.
            menu->release();
            chooseCategory(row, chosen);
        }
    } else if (column == kCommandColumn) {
        UMenu* menu = makeCommandMenu(row);
        // No known category means no commands to offer: the click is handled, but no change is
        // announced.
        if (!menu)
            return true;
        const int32_t chosen = popUpAtTableCell(view_, menu, cell);
        menu->release();
        chooseCommand(row, chosen);
    }
    announceChange();
    return true;
}

// --- PCommandListView ----------------------------------------------------------------------------

PCommandListView::PCommandListView(PRemote* remote) : UView(URect(0, 0, kWidth, kHeight), nullptr)
{
    auto* columns = new UColumnList();
    columns->addColumn(60, kButtonTitle.getText(), 60, 0);
    columns->addColumn(100, kCategoryTitle.getText(), 100, 0);
    columns->addColumn(100, kCommandTitle.getText(), 100, 0);
    definition_ = new PCommandListDef(remote);
    table_ = new UMatrixView(URect(0, 0, kWidth, kHeight), kTableStyle, definition_, columns, kHeaderHeight);
    // A view made by class name has no remote and so shows the header over zero rows.
    table_->setRowCount(remote ? remote->getCommandButtonCount() : 0);
    addChild(table_);
}

bool PCommandListView::handleMessage(FMessage* message)
{
    if (isApply(message))
        return true;
    return UView::handleMessage(message);
}

// --- PRemoteContainerView ------------------------------------------------------------------------

PRemoteContainerView::~PRemoteContainerView()
{
    // The links are cut while the children still exist, before the base class is destroyed. A
    // child that lives on elsewhere would otherwise notify a dead container.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        child->removeDependent(this);
}

bool PRemoteContainerView::addChild(UView* view)
{
    if (!view)
        return false;
    // Linked first and unlinked again if the base class refuses the view, so a rejected view is
    // left without a tie to the container.
    view->addDependent(this);
    if (URowColumn::addChild(view))
        return true;
    view->removeDependent(this);
    return false;
}

void PRemoteContainerView::update(CmObject* sender, int32_t hint)
{
    (void)sender;
    changed(hint);
}

bool PRemoteContainerView::handleMessage(FMessage* message)
{
    // Other messages are answered with false and reach neither the children nor the base class.
    // For "Apply" the children's own answers are ignored.
    if (!isApply(message))
        return false;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        child->handleMessage(message);
    return true;
}

// --- the remotes' pages --------------------------------------------------------------------------

namespace {

// Chooses the page by two questions: is the remote a MIDI remote, and has it command buttons? Both
// give the stacked container, one alone gives its single view, and neither gives null. The remote
// itself must not be null.
UView* makeRemotePage(PRemote* remote)
{
    const bool hasButtons = remote->getCommandButtonCount() > 0;
    auto* midi = dynamic_cast<PMidiRemote*>(remote);
    if (!midi)
        return hasButtons ? new PCommandListView(remote) : nullptr;
    auto* setup = new PMidiSetupView(midi);
    if (!hasButtons)
        return setup;
    auto* list = new PCommandListView(remote);
    // The container is as wide as the setup view and as high as both views. A setup view 350 high
    // and the list's 250 give 600.
    const int32_t width = setup->getFrame().getWidth();
    const int32_t height = setup->getFrame().getHeight() + list->getFrame().getHeight();
    auto* container = new PRemoteContainerView(URect(0, 0, width, height), kTopToBottom);
    container->addChild(setup);
    container->addChild(list);
    return container;
}

} // namespace

void installRemotePageMakers() { PRemote::setPageMaker(&makeRemotePage); }

void registerCommandListClasses()
{
    registerClass<PCommandListDef>(UMatrixDef::classRecord(), &createDefaultInstance<PCommandListDef>);
    registerClass<PCommandListView>(UView::classRecord(), &createDefaultInstance<PCommandListView>);
    registerClass<PRemoteContainerView>(URowColumn::classRecord(), &createDefaultInstance<PRemoteContainerView>);
}

} // namespace lumetra
