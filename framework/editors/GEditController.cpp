/*
 * Runs an editor window on behalf of a list of units whose front element is the active one;
 * titles, settings and size limits come from that unit. Messages enter through handleMessage or
 * handleOwnerMessage and meet in route, which handles window, tool and undo matters itself and
 * passes the rest to the units. Answers are numbers: 1 is done or enabled, -1 refused, 0 not
 * handled, and a unit's 2 leaves the action to the processor. The window is not stored but looked
 * up by its owner, so createWindow must set the owner before getWindow and what rests on it can
 * work. Context menus are filled by sending queries through this same routing.
 */
#include "framework/editors/GEditController.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/application/GApplication.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/GViewer.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UBaseView.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr uint32_t kMenuFlags = 128;
constexpr int16_t kFillParent = 0xF00;
constexpr int16_t kToolBarSizeMode = 0x500;
constexpr int32_t kShiftDown = UView::kShiftVertical | UView::kShiftTowardsEnd;

// Only 1 and -1 end the round in routeToUnits; 0 and 2 let the message go on to the next unit.
bool isDecisive(int32_t answer) { return answer == 1 || answer == -1; }

// Null for a missing message, a missing "Action" or an object of another class, so callers need a
// single test before using the result.
GAction* actionOf(FMessage* message)
{
    CmObject* object = message ? message->getObject("Action") : nullptr;
    return object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
}

// The answer of a query (2001) for a command's action.
int32_t queryCommand(CmObject* target, const char* category, const char* name)
{
    // The action and the message exist for this one query; both references are dropped here, after
    // the answer has been taken.
    auto* action = new GAction(category, name);
    auto* message = new FMessage(uint32_t(kActionQuery));
    message->setObject("Action", action, 0);
    const int32_t answer = offerMessage(target, message);
    message->release();
    action->release();
    return answer;
}

// Null for an item that has no target or a target of another class, which is how
// appendMenuCommands passes over plain entries and separators.
GCommand* commandOf(const UMenuItem* item)
{
    CmObject* target = item ? item->getTarget() : nullptr;
    return target && target->isA("GCommand") ? static_cast<GCommand*>(target) : nullptr;
}

// The caller's flag is cleared after the first use, so a run of several menus gets one separator
// at most, and none if nothing follows it.
void appendSeparatorOnce(UContextMenu* contextMenu, bool& separator)
{
    if (!separator)
        return;
    contextMenu->appendItem(UMenuItem::kSeparator, 0);
    separator = false;
}

// An entry of the context menu that performs the command's action.
void appendCommandAction(UContextMenu* contextMenu, const char* category, const char* name, const std::string& text)
{
    auto* action = new GAction(category, name);
    contextMenu->performAction(action, text.c_str());
    action->release();
}

// Gives "" in place of null, because strcmp, std::string and std::string_view must not be handed a
// null pointer. The result points into the string and lives no longer than its text.
const char* text(const CmStr& s) { return s.text() ? s.text() : ""; }

} // namespace

// Units are cloned, but the processor is shared: both controllers then work on the same one, each
// holding its own reference.
GEditController::GEditController(const GEditController& other)
    : FShared(other), UDescriptionClient(other), UWindowOwner(other), processor_(other.processor_)
{
    if (processor_)
        processor_->retain();
    // The copies belong to this controller, not to the original.
    for (GEditUnitController* unit : other.units_) {
        // The reference that comes with the clone goes straight into units_, hence no retain here,
        // unlike in addUnit.
        auto* copy = static_cast<GEditUnitController*>(unit->clone());
        if (!copy)
            continue; // a unit kind without a copy of its own stays with the original
        copy->setController(this);
        units_.push_back(copy);
    }
}

GEditController::~GEditController()
{
    if (processor_)
        processor_->release();
    // The list is emptied before the units are released, so code that reaches this controller
    // during a release finds no units instead of half-released ones.
    std::vector<GEditUnitController*> units;
    units.swap(units_);
    for (GEditUnitController* unit : units) {
        // A unit that has meanwhile been given to another controller keeps that one; only a link
        // back to this object is cut.
        if (unit->getController() == this)
            unit->setController(nullptr);
        unit->release();
    }
}

// --- The window ----------------------------------------------------------------------------

UWindow* GEditController::createWindow(const URect& rect, uint32_t style)
{
    // The margins turn a rect of (100, 100, 900, 700) into (102, 125, 896, 696).
    const URect reduced(rect.left + kContentLeft, rect.top + kContentTop, rect.right - kContentRight,
                        rect.bottom - kContentBottom);
    const UPoint place = reduced.topLeft();
    // The content is laid out from (0, 0); its place in the window's surroundings is applied to
    // the frame afterwards. The frame is read back from the view because an override may return
    // one of another size. Without content, the size of the whole rect is used.
    UView* content = createContentView(URect(0, 0, reduced.getWidth(), reduced.getHeight()));
    URect frame = content ? content->getFrame() : URect(0, 0, rect.getWidth(), rect.getHeight());
    frame.moveTo(place);
    uint32_t contentStyle = 0;
    if (content && content->isA("UBaseView"))
        contentStyle = static_cast<UBaseView*>(content)->getWindowStyle();
    auto* window = new UDocWindow(frame, style | contentStyle);
    // The active unit's title wins; the name of the content view is the fallback.
    CmStr title;
    if (getTitle(title))
        window->setName(title.text());
    else if (content)
        window->setName(content->getName().text());
    CmStr contentTitle;
    if (getContentTitle(contentTitle))
        window->setContentTitle(contentTitle.text());
    // getWindow finds the window by this owner.
    window->setOwner(this);
    if (content) {
        content->setSizeMode(kFillParent);
        window->addChild(content);
    }
    // The limits go in as the window's frame and come back with another meaning, see
    // getSizeLimits.
    URect limits = frame;
    getSizeLimits(limits);
    window->setSizeLimits(limits);
    CmStr name;
    int32_t version = 0;
    if (getSettingsName(name, version)) {
        window->setSettingsKey(name.text());
        window->setSettingsVersion(version);
    }
    return window;
}

UWindow* GEditController::openWindow(const URect& rect, uint32_t style)
{
    UWindow* window = createWindow(rect, style);
    // createWindow is virtual, and an override may return null, which is then passed on to the
    // caller.
    if (window)
        window->show();
    return window;
}

UView* GEditController::createContentView(const URect& rect)
{
    // The result can be ignored: if there is no title the string stays empty and text() supplies
    // "".
    CmStr title;
    getTitle(title);
    auto* content = new UBaseView(rect, kContentStyle, text(title));
    content->setController(this);
    int32_t top = 0;
    // The tool bar is installed first because installToolBar may change its height; only then does
    // its bottom tell where the unit view starts. Without a tool bar, top stays 0 and the units
    // get the full height.
    if (UView* toolBar = createToolBar(URect(0, 0, rect.getWidth(), rect.getHeight()))) {
        installToolBar(toolBar, content);
        top = toolBar->getFrame().bottom;
    }
    if (UView* units = createUnitView(URect(0, top, rect.getWidth(), rect.getHeight()))) {
        units->setSizeMode(kFillParent);
        content->addChild(units);
    }
    return content;
}

// Only an editor with exactly one unit can leave its tool bar to that unit. With none or several
// the result is null, and an override has to decide.
UView* GEditController::createToolBar(const URect& rect)
{
    return units_.size() == 1 ? units_.front()->createToolBar(rect) : nullptr;
}

// Follows the same rule of exactly one unit as createToolBar. The unit is also told its view,
// since updateCursor later asks the units for their frames.
UView* GEditController::createUnitView(const URect& rect)
{
    if (units_.size() != 1)
        return nullptr;
    UView* view = units_.front()->createView(rect);
    if (view) {
        view->setSizeMode(kFillParent);
        units_.front()->setFrame(view);
    }
    return view;
}

// Replaces the first "UToolBar" found in the view. A null toolBar only takes the old one away, and
// the remaining children move back into its space. The result is true in all cases, even without a
// view.
bool GEditController::installToolBar(UView* toolBar, UView* view)
{
    if (!view)
        return true;
    CmLinkedList bars;
    view->collectViews("UToolBar", bars);
    if (UView* old = bars.isEmpty() ? nullptr : static_cast<UView*>(bars.at(0))) {
        // The list is cleared while the old bar still exists, before it is taken out and released.
        bars.removeAll();
        // The bar is released only if the view really gave it up; otherwise it still belongs
        // there.
        if (view->removeChildShifting(old, 0, kShiftDown))
            old->release();
    }
    if (toolBar) {
        // A bar without a height of its own gets kToolBarHeight. The frame is set before the
        // insertion, so that the bar has its final size when the other children are shifted.
        int32_t height = toolBar->getFrame().getHeight();
        if (height == 0)
            height = kToolBarHeight;
        toolBar->setFrame(URect(0, 0, view->getWidth() - 1, height), false);
        toolBar->setSizeMode(kToolBarSizeMode);
        view->insertChildShifting(toolBar, 0, kShiftDown);
    }
    return true;
}

// Uses the rect in both directions: it comes in as the window's frame and leaves with the minimum
// width in left, the minimum height in top, the maximum width in right and the maximum height in
// bottom.
bool GEditController::getSizeLimits(URect& rect)
{
    int32_t height = 0, width = 0;
    GEditUnitController* active = getActiveUnit();
    // getMinimumSize takes the height first. The fallback height starts from the frame's bottom
    // edge: for a window 600 high, a bottom at 700 gives 550, a bottom at 1000 gives 850, cut to
    // 600, and a bottom at 100 gives -50, raised to 0. The inner max keeps the upper bound from
    // falling below 0, as std::clamp requires.
    if (!active || !active->getMinimumSize(height, width)) {
        // Below the window's own height whatever its place on the screen.
        height = std::clamp(rect.bottom - kMinimumHeightMargin, 0, std::max(0, rect.getHeight()));
        width = kMinimumWidth;
    }
    const URect& desktop = UDesktop::getDesktopRect();
    // A desktop of 1920 by 1080 allows a window of up to 3840 by 1620.
    rect = URect(width, height, 2 * desktop.getWidth(), int32_t(1.5 * desktop.getHeight()));
    return true;
}

// A hook for overrides; route calls it with the old size and the window's new local rect.
void GEditController::windowResized(const URect&, const URect&) {}

// False without a unit, in which case the string is left as it was. getSettingsName and
// getContentTitle follow the same pattern.
bool GEditController::getTitle(CmStr& title)
{
    GEditUnitController* active = getActiveUnit();
    return active && active->getTitle(title);
}

bool GEditController::getSettingsName(CmStr& name, int32_t& version)
{
    GEditUnitController* active = getActiveUnit();
    return active && active->getSettingsName(name, version);
}

// Compares first, so that an unchanged title does not rename the window again. Nothing happens
// while the window cannot be found.
void GEditController::updateWindowTitle()
{
    CmStr title;
    UWindow* window = getWindow();
    if (getTitle(title) && window && window->getName().compare(text(title)) != 0)
        window->setName(title.text());
}

bool GEditController::getContentTitle(CmStr& title)
{
    GEditUnitController* active = getActiveUnit();
    return active && active->getContentTitle(title);
}

// Searched anew on each call, so no stored pointer can outlive the window. Null without a
// controller or desktop, or if no window there has this owner; callers must test for it.
UWindow* GEditController::getWindow() const
{
    UController* controller = UController::getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    return desktop ? desktop->findWindowByOwner(this) : nullptr;
}

// The list serves only for the search, and the group is returned without a reference of its own,
// so it should not be kept beyond the call that needs it.
GToolGroup* GEditController::getToolGroup() const
{
    UWindow* window = getWindow();
    if (!window)
        return nullptr;
    CmLinkedList groups;
    window->collectViews("GToolGroup", groups);
    auto* group = groups.isEmpty() ? nullptr : static_cast<GToolGroup*>(groups.at(0));
    groups.removeAll();
    return group;
}

// A settings name selects a section in the pool; only without a name is the active unit asked for
// its own settings.
FDefaults* GEditController::getSettings()
{
    CmStr name;
    int32_t version = 0;
    if (getSettingsName(name, version))
        return FDefaultPool::getSection(name.text(), version, true);
    GEditUnitController* active = getActiveUnit();
    return active ? active->getSettings() : nullptr;
}

// --- Units ---------------------------------------------------------------------------------

bool GEditController::addUnit(GEditUnitController* unit)
{
    // Refusing duplicates keeps the rule of one list entry and one reference per unit, on which
    // removeUnit and the destructor rely.
    if (!unit || std::find(units_.begin(), units_.end(), unit) != units_.end())
        return false;
    unit->retain();
    // New units go to the end, so one becomes the active unit here only if the list was empty.
    units_.push_back(unit);
    unit->setController(this);
    return true;
}

bool GEditController::removeUnit(GEditUnitController* unit)
{
    if (!unit)
        return false;
    unit->setController(nullptr);
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (it == units_.end())
        return false;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool wasActive = it == units_.begin();
    units_.erase(it);
    // The next unit has moved to the front and so become the active one; it has to be told.
    if (wasActive && !units_.empty())
        units_.front()->setActive(true);
    // Comes last, since this may be the final reference and the unit must not be touched
    // afterwards.
    unit->release();
    return true;
}

// Activation is a move to the front that keeps the order of the others: with A, B, C, activating C
// gives C, A, B. Null, the already active unit and a unit that is not in the list change nothing.
void GEditController::activateUnit(GEditUnitController* unit)
{
    if (!unit || unit == getActiveUnit())
        return;
    const auto it = std::find(units_.begin(), units_.end(), unit);
    if (it == units_.end())
        return;
    // The old unit is told while it is still in front, the new one after the move, so
    // getActiveUnit agrees with both calls. The position found above is used after this call, so
    // setActive must not add, remove or reorder units.
    if (GEditUnitController* active = getActiveUnit())
        active->setActive(false);
    units_.erase(it);
    units_.insert(units_.begin(), unit);
    unit->setActive(true);
}

// Index 0 is the active unit, and activateUnit shifts the others, so an index is no lasting handle
// on a unit.
GEditUnitController* GEditController::getUnit(int32_t index) const
{
    return index >= 0 && index < countUnits() ? units_[size_t(index)] : nullptr;
}

// --- Processor, tools, activation ----------------------------------------------------------

GActionProcessorBase* GEditController::getActionProcessor()
{
    return processor_ ? processor_ : GApplicationHooks::get().getGlobalActionProcessor();
}

void GEditController::setActionProcessor(GActionProcessorBase* processor)
{
    // The controller already holds a reference to this processor, so the one handed over is
    // surplus and is dropped. Storing it as well would leave one reference too many.
    if (processor == processor_) {
        if (processor)
            processor->release();
        return;
    }
    if (processor_)
        processor_->release();
    // Null is allowed: getActionProcessor then falls back to the global processor.
    processor_ = processor;
}

// A hook for overrides; route calls it with true for "Begin Manipulation" and false for "End
// Manipulation".
void GEditController::setManipulating(bool) {}

bool GEditController::activate(bool active)
{
    // Asks getActionProcessor rather than reading processor_, so a controller without its own
    // processor puts the global one in force. Deactivation leaves the application's processor as
    // it is.
    if (active)
        if (GApplication* application = GApplication::instance())
            application->setActionProcessor(getActionProcessor());
    // Works on a copy, because a unit may call activateUnit in response, which would invalidate
    // iterators into units_.
    const std::vector<GEditUnitController*> units = units_;
    for (GEditUnitController* unit : units)
        unit->windowActivated(active);
    return true;
}

void GEditController::setTool(GTool* tool)
{
    const std::vector<GEditUnitController*> units = units_;
    for (GEditUnitController* unit : units)
        unit->setTool(tool);
    // The mouse may be resting over a view, so the new tool's cursor is shown without waiting for
    // a movement.
    updateCursor();
}

// Resolves a name in fixed order: next or previous, "Tool 1" to "Tool 10", a button's current
// tool, then the other tools of a multi-tool button. True means the name was understood; a query
// gets this answer without any change to the selection.
bool GEditController::performToolAction(GAction* action, bool query)
{
    GToolGroup* group = getToolGroup();
    const int32_t count = group ? group->countToolButtons() : 0;
    if (!action || count == 0)
        return false;
    const int32_t current = group->getSelectedIndex();
    const std::string_view name = text(action->getName());
    int32_t target = -1;
    if (name == "Next Tool" || name == "Previous Tool") {
        if (query)
            return true;
        // Both directions wrap. With four buttons, next after index 3 gives 0 and previous before
        // 0 gives 3; with nothing selected (-1), next gives 0 and previous gives 3.
        if (name == "Next Tool")
            target = current + 1 >= count ? 0 : current + 1;
        else
            target = current <= 0 ? count - 1 : current - 1;
    } else {
        // Names count from 1, indexes from 0: "Tool 3" gives index 2.
        for (int32_t n = 1; n <= 10 && target < 0; ++n)
            if (name == "Tool " + std::to_string(n))
                target = n - 1;
        if (target < 0) {
            for (int32_t i = 0; i < count && target < 0; ++i) {
                GTool* tool = group->getToolButton(i)->getTool();
                const char* identifier = tool ? tool->getIdentifier() : nullptr;
                if (identifier && name == identifier)
                    target = i;
            }
            // A button that holds several tools (scrub and play) answers for each of them.
            for (int32_t i = 0; i < count && target < 0; ++i) {
                auto* multi = dynamic_cast<GMultiToolButton*>(group->getToolButton(i));
                for (int32_t t = 0; multi && t < multi->countTools(); ++t) {
                    const char* identifier = multi->getToolAt(t)->getIdentifier();
                    if (!identifier || name != identifier)
                        continue;
                    // The button switches its own tool and the method ends here, so the selection
                    // by index further down is not reached.
                    if (!query)
                        multi->selectToolAt(t);
                    return true;
                }
            }
            if (target < 0)
                return false;
        }
    }
    if (query)
        return true;
    GToolButton* button = group->getToolButton(target);
    if (target != current) {
        if (button) {
            // The target counts tool buttons, whereas selectToolAt is given a position among all
            // children. With a button, a spacer and a button, button 1 is child 2, hence the
            // search.
            std::vector<UView*> children;
            group->getChildren(children);
            const auto at = std::find(children.begin(), children.end(), button);
            group->selectToolAt(int32_t(at - children.begin()));
        }
        return true;
    }
    // Reached only if the tool was selected already: pressing its key again steps through the
    // button's options and wraps, so with three options 2 is followed by 0. An action without
    // "KeyCommand" leaves the option alone.
    if (button && button->isA("GOptionToolButton") && action->getIntAttribute("KeyCommand") >= 1) {
        auto* options = static_cast<GOptionToolButton*>(button);
        const int32_t next = options->getCurrentOption() + 1;
        options->selectOption(next >= options->countOptions() ? 0 : next, true);
    }
    return true;
}

// Takes the first unit whose "GEditFrame" has a view under the mouse, and does nothing if there is
// none.
void GEditController::updateCursor()
{
    GViewer* view = nullptr;
    for (GEditUnitController* unit : units_) {
        UView* frame = unit->getFrame();
        if (frame && frame->isA("GEditFrame"))
            view = static_cast<GEditFrame*>(frame)->findViewUnderMouse();
        if (view)
            break;
    }
    if (!view)
        return;
    UPoint where;
    view->getMousePosition(where);
    if (GTool* tool = view->getTool()) {
        if (UController* controller = UController::getController())
            controller->setCursor(tool->getCursor(where), view);
        if (tool->isA("GSelectTool"))
            static_cast<GSelectTool*>(tool)->setCursorState(0);
    }
    // Repeats a mouse move at the present position, with or without a tool, so that the view
    // reacts as if the pointer had just arrived.
    view->onMouseMove(where);
}

// --- Context menus -------------------------------------------------------------------------

void GEditController::fillContextMenu(UContextMenu* contextMenu, UWindow* window)
{
    if (!contextMenu)
        return;
    // A separator is wanted only if the menu already has entries to be set apart.
    bool separator = contextMenu->getMenu()->countItems() > 0;
    UController* controller = UController::getController();
    UMenuBar* bar = nullptr;
    // With menu bars in the windows, only the given window's own bar counts. No window or no bar
    // leads to the list of command categories below.
    if (controller)
        bar = controller->getMode() == UController::kWindowMenuBars ? (window ? window->getMenuBar() : nullptr)
                                                                      : controller->getMenuBar();
    if (bar) {
        for (int32_t i = 0; i < bar->countMenus(); ++i)
            appendMenuCommands(contextMenu, bar->getMenu(i), this, separator, nullptr);
        return;
    }
    GCommandManager& commands = GCommandManager::instance();
    for (int32_t c = 0; c < commands.countCategories(); ++c) {
        GCommandCategory* category = commands.getCategoryAt(c);
        const char* categoryName = text(category->getName());
        if (std::strcmp(categoryName, "File") == 0)
            continue;
        std::vector<GCommand*> enabled;
        // Only positive answers count, so commands that are refused (-1) or unknown (0) are left
        // out.
        for (GCommand* command : category->getCommands())
            if (queryCommand(this, categoryName, text(command->getName())) > 0)
                enabled.push_back(command);
        if (enabled.empty())
            continue;
        appendSeparatorOnce(contextMenu, separator);
        // A single command becomes a direct entry such as "Edit - Copy"; two or more share a
        // submenu named after the category.
        if (enabled.size() == 1) {
            GCommand* command = enabled.front();
            appendCommandAction(contextMenu, categoryName, text(command->getName()),
                                std::string(categoryName) + " - " + text(command->getDisplayName()));
        } else if (GApplication* application = GApplication::instance()) {
            auto* submenu = new UMenu(UTranslator::instance().translate(categoryName), kMenuFlags);
            for (GCommand* command : enabled)
                application->appendCommandItem(submenu, categoryName, text(command->getName()), nullptr, -1);
            contextMenu->getMenu()->appendSubMenu(submenu->getTitle().c_str(), submenu);
        }
    }
}

// Handles the commands of one menu, then calls itself for its submenus. `into` is the menu that
// receives the entries, null meaning the context menu itself; `separator` is shared by the whole
// recursion.
void GEditController::appendMenuCommands(UContextMenu* contextMenu, UMenu* menu, CmObject* target, bool& separator,
                                         UMenu* into)
{
    if (!contextMenu || !menu)
        return;
    std::vector<UMenuItem*> commands;
    std::vector<UMenu*> submenus;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (UMenu* sub = item->getSubMenu()) {
            submenus.push_back(sub);
            continue;
        }
        GCommand* command = commandOf(item);
        if (command && std::strcmp(text(command->getCategory()), "File") != 0 &&
            queryCommand(target, text(command->getCategory()), text(command->getName())) > 0)
            commands.push_back(item);
    }
    // The separator goes into the context menu even when the entries go to `into`, because that
    // menu is itself appended there later, after the separator.
    if (!commands.empty())
        appendSeparatorOnce(contextMenu, separator);
    if (commands.size() == 1) {
        UMenuItem* item = commands.front();
        GCommand* command = commandOf(item);
        // A lone command carries its menu's title, as in "View - Zoom In", since no submenu shows
        // where it comes from.
        const std::string joined = menu->getTitle() + " - " + item->getTitle();
        if (into)
            into->appendItem(joined.c_str(), item->getTag(), command);
        else
            appendCommandAction(contextMenu, text(command->getCategory()), text(command->getName()), joined);
    } else if (commands.size() > 1) {
        auto* submenu = new UMenu(menu->getTitle().c_str(), kMenuFlags);
        for (UMenuItem* item : commands)
            submenu->appendItem(item->getTitle().c_str(), item->getTag(), commandOf(item));
        (into ? into : contextMenu->getMenu())->appendSubMenu(menu->getTitle().c_str(), submenu);
    }
    for (UMenu* sub : submenus) {
        // A submenu with at least two submenus of its own gets a menu to gather their entries;
        // with fewer, the entries land at the current level, which keeps the nesting shallow.
        int32_t nested = 0;
        for (int32_t i = 0; i < sub->countItems(); ++i)
            if (sub->getItem(i)->getSubMenu())
                ++nested;
        UMenu* made = nested >= 2 ? new UMenu(sub->getTitle().c_str(), kMenuFlags) : nullptr;
        appendMenuCommands(contextMenu, sub, target, separator, made ? made : into);
        if (!made)
            continue;
        // Whether anything was enabled is known only after the recursion. An empty menu is
        // released instead of being shown.
        if (made->countItems() > 0)
            (into ? into : contextMenu->getMenu())->appendSubMenu(made->getTitle().c_str(), made);
        else
            made->release();
    }
}

void GEditController::appendToolItems(UContextMenu* contextMenu)
{
    GToolGroup* group = getToolGroup();
    if (!contextMenu || !group)
        return;
    std::vector<UView*> children;
    group->getChildren(children);
    for (UView* child : children) {
        // Ends at the first child that is not a tool button, so buttons behind such a child get no
        // entry.
        if (!child->isA("GToolButton"))
            break;
        GTool* tool = static_cast<GToolButton*>(child)->getTool();
        if (!tool || (tool->getFlags() & GTool::kNoMenuItem) || !tool->getIdentifier())
            continue;
        // Category and identifier are the pair that route and performToolAction resolve, so
        // choosing the entry selects the tool as a key command would.
        auto* action = new GAction(GCommandManager::kToolCategory, tool->getIdentifier());
        const char* title = tool->getTitle();
        contextMenu->performAction(action, title ? title : tool->getIdentifier(), tool->getIcon());
        action->release();
    }
}

// --- Messages ------------------------------------------------------------------------------

int32_t GEditController::answerEditAction(GAction* action, bool query)
{
    GActionProcessorBase* processor = getActionProcessor();
    if (action->is("Edit", "Undo") || action->is("Edit", "Redo")) {
        // Undo and Redo answer -1 to a query whatever the processor holds, so fillContextMenu does
        // not list them. When performed, they are refused without a processor or while it is
        // locked.
        if (!processor || processor->isLocked() || query)
            return -1;
        if (action->is("Edit", "Undo"))
            processor->undo();
        else
            processor->redo();
        return 1;
    }
    // "History"
    if (!processor || !processor->isA("GActionProcessor"))
        return 0;
    if (processor->isLocked())
        return -1;
    // History is enabled as soon as there is something to undo or to redo.
    if (query)
        return processor->getUndoAction() || processor->getRedoAction() ? 1 : 0;
    static_cast<GActionProcessor*>(processor)->showHistory();
    return 1;
}

// Offers the message to the units from the active one on until one answers 1 or -1. Answers of 0,
// -1, 1 stop at the second unit and give -1.
int32_t GEditController::routeToUnits(FMessage* message)
{
    const std::vector<GEditUnitController*> units = units_;
    if (units.empty())
        return 0;
    // The references keep each unit alive through the round, even if handling the message removes
    // it from the controller.
    for (GEditUnitController* unit : units)
        unit->retain();
    int32_t answer = offerMessage(units.front(), message);
    bool decided = isDecisive(answer);
    for (size_t i = 1; i < units.size() && !decided; ++i) {
        const int32_t next = offerMessage(units[i], message);
        // Once the answer is 2 it stands: later units still receive the message, but what they
        // answer no longer counts. Answers of 0, 2, 1 therefore end as 2.
        if (answer == 2)
            continue;
        answer = next;
        decided = isDecisive(answer);
    }
    for (GEditUnitController* unit : units)
        unit->release();
    if (decided || answer != 2)
        return answer;
    // An answer of 2 hands the message's action to the processor; the sender sees 1.
    if (GAction* action = actionOf(message))
        if (GActionProcessorBase* processor = getActionProcessor())
            processor->perform(action);
    return 1;
}

// Tests run from the specific to the general, and what no branch takes goes to the units at the
// end. The result is the answer itself, where -1 is a refusal.
int32_t GEditController::route(FMessage* message)
{
    if (!message)
        return 0;
    // Both objects are needed; a message lacking one of them is passed to the units like any
    // other.
    if (message->isID(UWindow::kResizedMessage) && message->getObject("Window") && message->getObject("OldSize")) {
        auto* window = static_cast<UView*>(message->getObject("Window"));
        URect local;
        window->getLocalRect(local);
        windowResized(*static_cast<URect*>(message->getObject("OldSize")), local);
        return 1;
    }
    if (message->isID(kContextMenu)) {
        CmObject* menu = message->getObject("ContextMenu");
        CmObject* window = message->getObject("Window");
        fillContextMenu(menu && menu->isA("UContextMenu") ? static_cast<UContextMenu*>(menu) : nullptr,
                        window && window->isA("UWindow") ? static_cast<UWindow*>(window) : nullptr);
        // The active unit adds its entries after the controller's; its answer is ignored, and the
        // other units are not asked.
        if (GEditUnitController* active = getActiveUnit())
            offerMessage(active, message);
        return 1;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        const bool query = message->isID(kActionQuery);
        if (GAction* action = actionOf(message)) {
            // These three, and the tool category below, are settled here. Units do not see them,
            // even when the answer is 0.
            if (action->is("Edit", "Undo") || action->is("Edit", "Redo") || action->is("Edit", "History"))
                return answerEditAction(action, query);
            if (action->getCategory().compare(GCommandManager::kToolCategory) == 0)
                return performToolAction(action, query) ? 1 : 0;
        }
        return routeToUnits(message);
    }
    if (message->is("Begin Manipulation") || message->is("End Manipulation")) {
        setManipulating(message->is("Begin Manipulation"));
        return 1;
    }
    if (message->is("Set Tool")) {
        CmObject* tool = message->getObject("Tool");
        setTool(tool && tool->isA("GTool") ? static_cast<GTool*>(tool) : nullptr);
        return 1;
    }
    if (message->is("ToolConfigure") && message->getObject("Tool")) {
        // Viewers are matched by the class of their tool, not by the tool object, so each viewer
        // using that kind of tool is reached. The viewer itself gets the message only if its tool
        // answers 0.
        const char* className = message->getObject("Tool")->getClassName();
        const std::vector<GEditUnitController*> units = units_;
        for (GEditUnitController* unit : units)
            for (int32_t i = 0; i < unit->countSubControllers(); ++i) {
                GViewer* viewer = unit->getSubController(i);
                GTool* tool = viewer->getTool();
                if (!tool || std::strcmp(tool->getClassName(), className) != 0)
                    continue;
                if (offerMessage(tool, message) == 0)
                    offerMessage(viewer, message);
            }
        updateCursor();
        return 1;
    }
    if (message->is("On Activate")) {
        activate(message->getInt("State") != 0);
        return 1;
    }
    // One unit that cannot close is enough to refuse with -1, and those after it are not asked.
    // Without units, closing is allowed.
    if (message->isID(UWindow::kCloseRequestMessage)) {
        for (GEditUnitController* unit : units_)
            if (!unit->canClose())
                return -1;
        return 1;
    }
    // Here the units are only informed; their answers cannot stop the closing.
    if (message->is("Before Close")) {
        const std::vector<GEditUnitController*> units = units_;
        for (GEditUnitController* unit : units)
            offerMessage(unit, message);
        return 1;
    }
    return routeToUnits(message);
}

// A refusal of -1 also returns true, so callers that must tell it from consent have to read the
// answer set on the message.
bool GEditController::handleMessage(FMessage* message)
{
    const int32_t answer = route(message);
    setMessageAnswer(message, answer);
    return answer != 0;
}

// The window gets the number itself, so a -1 to a close request reaches it as a refusal.
int32_t GEditController::handleOwnerMessage(FMessage* message) { return route(message); }

// All units are stored under the same name, so their order in units_ is what tells them apart.
bool GEditController::saveAttributes(FAttributes& attributes)
{
    for (GEditUnitController* unit : units_)
        attributes.appendMember("Controller", unit);
    return true;
}

// Restores into units that already exist and creates none. They are matched by position, so the
// list must have the same order as when it was saved.
bool GEditController::loadAttributes(FAttributes& attributes)
{
    for (GEditUnitController* unit : units_)
        attributes.restoreNextMember("Controller", unit);
    // Goes back to the first member, so that a later read of "Controller" does not start behind
    // the last one.
    attributes.rewind("Controller");
    return true;
}

// Each class is registered with its base record and a factory for default instances, so all three
// must stay default-constructible.
void registerEditControllerClasses()
{
    registerClass<GEditController>(FShared::classRecord(), &createDefaultInstance<GEditController>);
    registerClass<GEditUnitController>(FShared::classRecord(), &createDefaultInstance<GEditUnitController>);
    registerClass<GEditFrame>(UView::classRecord(), &createDefaultInstance<GEditFrame>);
}

} // namespace lumetra
