/*
 * Shows the macros beside the commands of the selected one, with four buttons that change them. A
 * button reports to the panel by its tag; the panel changes the macro or the command manager and
 * then has the lists count their rows again. A selection change in the macro list reaches the
 * content list, which looks the selected macro up afresh instead of storing it. A rename takes
 * another way: the text edit over a cell reports to the macro list's definition. The panel and
 * that definition both depend on the manager, because the macro category can be replaced or appear
 * late.
 */
#include "framework/GMacroCommandView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/USeparatorView.h"

#include <string>

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kTextInset = 3;
constexpr int32_t kListGap = 30;
constexpr int32_t kEditFont = 9;
constexpr int32_t kEditBrush = 24;

int32_t metric(int32_t n)
{
    // Without a current scheme a default-built one supplies the metric, so the panel can be laid
    // out either way.
    if (UScheme* scheme = UScheme::getCurrentScheme())
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

} // namespace

// --- GMacroCommandListDef ----------------------------------------------------------------------

GMacroCommandListDef::GMacroCommandListDef(GCommandManager* manager, GCommandEditorView* editor)
    : manager_(manager), editor_(editor)
{
    findCategory();
    if (manager_)
        manager_->addDependent(this);
}

GMacroCommandListDef::~GMacroCommandListDef()
{
    if (manager_)
        manager_->removeDependent(this);
}

void GMacroCommandListDef::findCategory()
{
    category_ = manager_ ? manager_->findCategory(GCommandManager::kMacroCategory) : nullptr;
}

GCommand* GMacroCommandListDef::getMacroAt(int32_t row) const
{
    // The row goes on unchecked: getSelectedMacro passes whatever the view gives for an empty
    // selection and counts on null coming back.
    return category_ ? category_->getCommandAt(row) : nullptr;
}

GMacroCommand* GMacroCommandListDef::getSelectedMacro() const
{
    if (!view_)
        return nullptr;
    GCommand* command = getMacroAt(view_->getFirstSelectedRow());
    return command && command->isA("GMacroCommand") ? static_cast<GMacroCommand*>(command) : nullptr;
}

bool GMacroCommandListDef::drawCell(UDrawPort* port, const URect& cell, int32_t, int32_t row)
{
    GCommand* macro = getMacroAt(row);
    if (!macro || !port)
        return true;
    URect r = cell;
    r.left += kTextInset;
    port->drawTextInRect(macro->getDisplayName().text(), r, kLeftAligned, 0);
    return true;
}

bool GMacroCommandListDef::editCell(const URect& cell, int32_t column, int32_t row, bool forced)
{
    if (column != 0 || row < 0 || !view_)
        return false;
    GCommand* macro = getMacroAt(row);
    if (!macro)
        return false;
    UController* controller = UController::getController();
    // A plain click must not open the edit; newMacro passes forced because no double click
    // precedes its rename.
    if (!forced && !(controller && controller->isDoubleClick()))
        return false;
    auto* editor = new UTextEdit(cell, 0, macro->getDisplayName().text(), nullptr, 0);
    if (UScheme* scheme = view_->getScheme()) {
        editor->setFont(scheme->getFont(kEditFont));
        editor->setTextBrush(scheme->getBrush(kEditBrush));
    }
    editor->setAlignment(UTextDisplay::kAlignLeft);
    // The edit's changes come back to update() under this tag. The panel's kTagNew is also 1000,
    // but the two never meet because their owners differ.
    editor->setOwner(this, kEditTag);
    // update() finds the macro to rename through the current row, so the row must be set here;
    // otherwise the text would go to whichever row was current before.
    view_->setCurrentRow(row);
    view_->setCellEditor(editor);
    return true;
}

void GMacroCommandListDef::update(CmObject* sender, int32_t)
{
    if (sender == manager_) {
        // A load may have replaced the categories: never keep a category that went.
        findCategory();
        return;
    }
    auto* text = dynamic_cast<UStringValue*>(sender);
    if (!text || text->getTag() != kEditTag || !view_)
        return;
    GCommand* macro = getMacroAt(view_->getCurrentRow());
    if (!macro)
        return;
    // The display name is what the list draws and edits, the name is what deleteMacro removes by;
    // both take the same text.
    macro->setDisplayName(text->getText().text());
    macro->setName(text->getText().text());
    if (editor_ && category_)
        editor_->update(category_, 0);
    if (manager_)
        manager_->updateMacroMenus();
}

bool GMacroCommandListDef::initDefaults()
{
    if (view_)
        view_->setRowCount(category_ ? category_->countCommands() : 0);
    return true;
}

// --- GMacroContentDef --------------------------------------------------------------------------

GMacroContentDef::GMacroContentDef(GMacroCommandListDef* macros) : macros_(macros) {}

GMacroContentDef::~GMacroContentDef() { follow(nullptr); }

void GMacroContentDef::follow(UMatrixView* macroView)
{
    if (followed_) {
        followed_->removeDependent(this);
        followed_->release();
    }
    followed_ = macroView;
    if (followed_) {
        // Retained so that the view still exists when the dependency is removed, even if the panel
        // has let go of it by then.
        followed_->retain();
        followed_->addDependent(this);
    }
}

bool GMacroContentDef::drawCell(UDrawPort* port, const URect& cell, int32_t, int32_t row)
{
    GMacroCommand* macro = macros_ ? macros_->getSelectedMacro() : nullptr;
    GCommand* command = macro ? macro->getCommandAt(row) : nullptr;
    if (!command || !port)
        return true;
    // Category and name are translated separately, so a command "Open" of the category "File"
    // reads "File - Open" in the user's language.
    const std::string text =
        std::string(tr(command->getCategory().text())) + " - " + tr(command->getName().text());
    URect r = cell;
    r.left += kTextInset;
    port->drawTextInRect(text.c_str(), r, kLeftAligned, 0);
    return true;
}

bool GMacroContentDef::initDefaults()
{
    GMacroCommand* macro = macros_ ? macros_->getSelectedMacro() : nullptr;
    if (view_)
        view_->setRowCount(macro ? macro->countCommands() : 0);
    return true;
}

void GMacroContentDef::update(CmObject* sender, int32_t)
{
    if (!view_ || sender != followed_)
        return;
    GMacroCommand* macro = macros_ ? macros_->getSelectedMacro() : nullptr;
    const int32_t count = macro ? macro->countCommands() : 0;
    // An equal count does not mean equal rows: going from one macro with three commands to another
    // with three changes no count, so the view is redrawn instead.
    if (count != view_->getRowCount())
        view_->setRowCount(count);
    else
        view_->redraw();
    // The old row means nothing in the newly selected macro. Starting at row 0 also decides where
    // addCommand inserts next: after the first command, or at 0 in an empty macro.
    view_->deselectAll();
    view_->selectRow(0);
}

// --- GMacroCommandView -------------------------------------------------------------------------

int32_t GMacroCommandView::panelHeight()
{
    return 4 * metric(SchemeMetric::kButtonHeight) + 3 * metric(SchemeMetric::kMargin);
}

GMacroCommandView::GMacroCommandView(const URect& frame, GCommandEditorView* editor)
    : UView(frame, "GMacroCommandView"), manager_(editor ? &editor->getManager() : &GCommandManager::instance()),
      editor_(editor)
{
    const int32_t m0 = metric(SchemeMetric::kMargin);
    const int32_t m1 = metric(SchemeMetric::kButtonHeight);
    const int32_t h = panelHeight();
    const int32_t w = frame.getWidth();
    // With a width of 320 and a margin of 10, c is 100: the macro list spans 0 to 70, the content
    // list 80 to 180 and the buttons 190 to 310. What kListGap takes from the macro list goes to
    // the buttons.
    const int32_t c = (w - 2 * m0) / 3;

    listDef_ = new GMacroCommandListDef(manager_, editor_);
    macroView_ = new UMatrixView(URect(0, 0, c - kListGap, h), kListStyle, listDef_, nullptr, 16);
    macroView_->setName(tr("Macros"));
    addChild(macroView_);
    contentDef_ = new GMacroContentDef(listDef_);
    const int32_t contentLeft = c - kListGap + m0;
    contentView_ = new UMatrixView(URect(contentLeft, 0, contentLeft + c, h), kListStyle, contentDef_, nullptr, 16);
    contentView_->setName(tr("Commands"));
    addChild(contentView_);
    auto* separator = new USeparatorView(macroView_, contentView_, 0);
    addChild(separator);
    separator->setFirstMinimum(c / 2);
    separator->setSecondMinimum((c - kListGap) / 2);
    contentDef_->follow(macroView_);

    const char* titles[4] = {"New Macro", "Delete Macro", "Add Command", "Remove Command"};
    const int32_t left = contentLeft + c + m0;
    UScheme* scheme = UScheme::getCurrentScheme();
    for (int32_t i = 0; i < 4; ++i) {
        const URect at(left, i * (m1 + m0), w - m0, i * (m1 + m0) + m1);
        UView* made = scheme ? scheme->createControl(0, at, 0, nullptr, tr(titles[i])) : nullptr;
        auto* button = dynamic_cast<UControl*>(made);
        // The scheme may make nothing or something that is no UControl; the latter is released and
        // a plain control takes its place, so that buttons_ has no gaps.
        if (!button) {
            if (made)
                made->release();
            button = new UControl(at, tr(titles[i]), nullptr);
        }
        button->setFrame(at, false);
        // The tags run in the order of the titles: i = 2 is "Add Command" and gets 1002, kTagAdd.
        // Reordering the titles alone would swap the actions, and getButton relies on the same
        // order.
        button->setOwner(this, kTagNew + i);
        addChild(button);
        buttons_[i] = button;
    }
    listDef_->initDefaults();
    sizeToChildren(0, 0);
    // Registered last, because update() uses listDef_ without a check.
    manager_->addDependent(this);
}

GMacroCommandView::~GMacroCommandView()
{
    if (manager_)
        manager_->removeDependent(this);
}

UControl* GMacroCommandView::getButton(int32_t tag) const
{
    return tag >= kTagNew && tag <= kTagRemove ? buttons_[tag - kTagNew] : nullptr;
}

void GMacroCommandView::update(CmObject* sender, int32_t hint)
{
    if (sender == manager_) {
        // The list definition depends on the manager too, but it only looks the category up. Doing
        // it again here makes the row count right whichever of the two is told first.
        listDef_->findCategory();
        listDef_->initDefaults();
        return;
    }
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (!value) {
        UView::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kTagNew:
        newMacro();
        return;
    case kTagDelete:
        deleteMacro();
        return;
    case kTagAdd:
        addCommand();
        return;
    case kTagRemove:
        removeCommand();
        return;
    default:
        UView::update(sender, hint);
    }
}

void GMacroCommandView::newMacro()
{
    // A new macro only while no macro is empty.
    if (GCommandCategory* macros = manager_->findCategory(GCommandManager::kMacroCategory))
        for (GCommand* command : macros->getCommands())
            if (command->isA("GMacroCommand") && static_cast<GMacroCommand*>(command)->countCommands() == 0)
                return;
    // Asked before getMacro, since a change reported by the manager during that call would already
    // refresh the category and hide that it is new. The editor's lists are reloaded only for a new
    // category.
    const bool hadCategory = listDef_->getCategory() != nullptr;
    if (!manager_->getMacro(kNewName))
        return;
    if (!hadCategory) {
        listDef_->findCategory();
        if (editor_)
            editor_->reloadLists();
    }
    listDef_->initDefaults();
    const int32_t last = macroView_->getRowCount() - 1;
    // Scrolled into view before the cell's rectangle is asked for; when there is no rectangle, the
    // macro stays but its rename does not open.
    macroView_->scrollToCell(0, last);
    macroView_->deselectAll();
    macroView_->selectRow(last);
    if (editor_ && listDef_->getCategory())
        editor_->update(listDef_->getCategory(), 0);
    URect cell;
    if (macroView_->getCellRect(0, last, cell))
        listDef_->editCell(cell, 0, last, true);
}

void GMacroCommandView::deleteMacro()
{
    GMacroCommand* macro = listDef_->getSelectedMacro();
    if (!macro)
        return;
    // A copy, because the name's text belongs to the macro that is about to be removed.
    const std::string name = macro->getName().text();
    manager_->removeCommand(GCommandManager::kMacroCategory, name.c_str());
    // The selection is a row number: after row 1 of three is deleted, row 1 is the former row 2,
    // and a second Delete would remove that macro unasked.
    macroView_->deselectAll();
    listDef_->initDefaults();
    if (editor_ && listDef_->getCategory())
        editor_->update(listDef_->getCategory(), 0);
}

void GMacroCommandView::contentChanged(int32_t select)
{
    contentDef_->initDefaults();
    if (select >= 0) {
        contentView_->deselectAll();
        contentView_->selectRow(select);
    }
}

void GMacroCommandView::addCommand()
{
    GCommand* command = editor_ ? editor_->getCurrentCommand() : nullptr;
    GMacroCommand* macro = listDef_->getSelectedMacro();
    if (!command || !macro)
        return;
    const int32_t row = contentView_->getFirstSelectedRow();
    // Inserts after the selected command, or at the end without a usable selection: with three
    // commands, row 1 gives 2 and no row gives 3. The new command is then selected, so repeated
    // adds keep their order.
    const int32_t at = row >= 0 && row < macro->countCommands() ? row + 1 : macro->countCommands();
    macro->insertCommand(command, at);
    contentChanged(at);
}

void GMacroCommandView::removeCommand()
{
    GMacroCommand* macro = listDef_->getSelectedMacro();
    if (!macro || macro->countCommands() == 0)
        return;
    const int32_t row = contentView_->getFirstSelectedRow();
    // The selection can lie past the end: once the last of three commands is gone, a selection
    // left at row 2 is refused.
    if (row < 0 || row >= macro->countCommands())
        return;
    macro->removeCommandAt(row);
    contentChanged(-1);
}

void registerMacroCommandViewClasses()
{
    // GMacroContentDef is not registered: it has no record of its own and no default constructor
    // to create it with.
    registerClass<GMacroCommandListDef>(UMatrixDef::classRecord(), &createDefaultInstance<GMacroCommandListDef>);
    registerClass<GMacroCommandView>(UView::classRecord(), &createDefaultInstance<GMacroCommandView>);
}

} // namespace lumetra
