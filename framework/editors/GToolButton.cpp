/*
 * Shows tools as on/off buttons and tells the window which one is chosen. A button offers "Set
 * Tool" from update() when its value changes to something other than 0, so code that selects a
 * tool lowers the value to its minimum and raises it again to make a change even on a pressed
 * button. Option buttons also send "ToolConfigure", and multi buttons swap their tool before
 * sending. GToolGroup lays the buttons out and finds them by index or class name. GToolPopup
 * offers the same tools in a window and posts the choice back to the group.
 */
#include "framework/editors/GToolButton.h"

#include <algorithm>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "framework/editors/GTool.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr uint32_t kMenuFlags = 128;
// The scheme's bevel elements of a plain face.
constexpr int32_t kRaisedBevel = 4;
constexpr int32_t kPressedBevel = 5;

// Compares the exact class name, so an object of a derived class does not match, unlike with
// isA(). A null object or name gives false.
bool isClass(const CmObject* object, const char* className)
{
    return object && className && std::strcmp(object->getClassName(), className) == 0;
}

// The face's button: four states one above the other.
URect buttonRect(UBitmap* face)
{
    return face ? URect(0, 0, face->getWidth() - 1, face->getHeight() / 4)
                : URect(0, 0, GToolGroup::kDefaultButtonSize, GToolGroup::kDefaultButtonSize);
}

// The button's bottom-left corner on the screen.
UPoint menuPoint(const UView& view)
{
    UPoint where(0, view.getHeight());
    view.localToGlobal(where);
    return where;
}

} // namespace

// --- GToolButton ---------------------------------------------------------------------------

GToolButton::GToolButton(const URect& frame, UBitmap* face, GTool* tool, int16_t style)
    : UIconSwitch(frame, face, tool ? tool->getIcon() : nullptr, int16_t(style | kStyleBits)), tool_(tool)
{
    // The face holds four states: the button keeps the rectangle it was given.
    frame_ = frame;
    updateBounds();
    if (const char* title = tool ? tool->getTitle() : nullptr) {
        setToolTip(title);
        setName(title);
    }
    if (UValue* value = getValue())
        value->setImmediateNotify(true);
}

// The constructor keeps the tool without a retain, so the caller's reference is given up here.
// GMultiToolButton clears ownsTool_ because it releases its tools itself.
GToolButton::~GToolButton()
{
    if (ownsTool_ && tool_)
        tool_->release();
}

// Without a window or a tool nothing is sent. A button switched on before it has a window makes up
// for it in onAttached().
void GToolButton::sendSetTool()
{
    UWindow* window = getWindow();
    if (!window || !tool_)
        return;
    auto* message = new FMessage("Set Tool");
    message->setObject("Tool", tool_, 0);
    offerMessage(window, message);
    message->release();
}

// Setting the maximum on a button that is already on would be no change. Going through the minimum
// makes it one, and update() then sends "Set Tool" again.
void GToolButton::pressAnew()
{
    setIntValue(getMin());
    setIntValue(getMax());
}

// Only a change of the button's own value counts, and a value of 0 is passed over, so a button
// that goes off sends nothing.
void GToolButton::update(CmObject* sender, int32_t hint)
{
    UIconSwitch::update(sender, hint);
    if (hint == UValue::kHintChanged && sender && sender == getValue() && getValue()->getValue() != 0)
        sendSetTool();
}

// With a face bitmap the switch draws everything. Without one a plain face is painted from the
// scheme, and nothing at all is drawn when there is no scheme either.
void GToolButton::draw(const URect& area)
{
    if (getIcon()) {
        UIconSwitch::draw(area);
        return;
    }
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    // A disabled button is drawn raised even when its value is at the maximum.
    const bool on = getValue() && getValue()->isEnabled() && getIntValue() == getMax();
    const URect all(0, 0, getWidth(), getHeight());
    {
        UDrawPort port(this);
        port.setBrush(scheme->getBrush(on ? SchemeElement::kSelect : SchemeElement::kButtonFace));
        port.fillRect(all);
        scheme->drawElement(&port, all, on ? kPressedBevel : kRaisedBevel, nullptr);
        // The name stands in for a missing icon.
        if (!getOverlay() && !getName().isEmpty()) {
            port.setPen(scheme->getPen(on ? SchemeElement::kTextSelect : SchemeElement::kText));
            port.setFont(scheme->getFont(SchemeFont::kTinyLabelFont));
            port.drawTextInRect(getName().text(), all, 0, 0);
        }
    }
    // The icon over the face, as the switch places it.
    UIconSwitch::draw(area);
}

// A button that is already on announces its tool now, as it may have had no window when its value
// was set.
void GToolButton::onAttached(UView* parent)
{
    UIconSwitch::onAttached(parent);
    if (getIntValue() >= 1)
        sendSetTool();
}

// --- GOptionToolButton ---------------------------------------------------------------------

GOptionToolButton::GOptionToolButton(const URect& frame, UBitmap* face, GTool* tool) : GToolButton(frame, face, tool, 0)
{
}

GOptionToolButton::~GOptionToolButton()
{
    for (GToolOption& option : options_)
        if (option.icon)
            option.icon->release();
}

// The icon is retained here and released in the destructor; null is allowed, and selectOption()
// then shows the tool's own icon.
void GOptionToolButton::addOption(const char* name, int32_t tag, UBitmap* icon)
{
    if (icon)
        icon->retain();
    options_.push_back(GToolOption{CmStr(name), tag, icon});
}

const GToolOption* GOptionToolButton::getOption(int32_t index) const
{
    return index >= 0 && index < countOptions() ? &options_[size_t(index)] : nullptr;
}

void GOptionToolButton::showIcon(UBitmap* icon)
{
    if (icon != getOverlay())
        setOverlay(icon);
}

// Sends "ToolConfigure" with the option's tag, not its index. With notify and a window, the window
// is asked first and the tool gets the message only after that; otherwise it goes straight to the
// tool. An index out of range does nothing.
void GOptionToolButton::selectOption(int32_t index, bool notify)
{
    const GToolOption* option = getOption(index);
    if (!option)
        return;
    GTool* tool = getTool();
    showIcon(option->icon ? option->icon : (tool ? tool->getIcon() : nullptr));
    auto* message = new FMessage("ToolConfigure");
    message->setInt("OptionTag", option->tag);
    if (notify && getWindow()) {
        message->setObject("Tool", tool, 0);
        // An answer below 1 ends the selection: the tool is not configured and current_ keeps its
        // value.
        if (offerMessage(getWindow(), message) < 1) {
            message->release();
            return;
        }
    }
    if (tool)
        offerMessage(tool, message);
    message->release();
    current_ = index;
}

// A press on a button that is off switches it on and applies the current option again. A press on
// one that is already on opens the menu of options instead, or does nothing when there are none.
bool GOptionToolButton::onMouseDown(const UPoint& where)
{
    if (getIntValue() != getMax()) {
        if (!trackMouse(where))
            return false;
        if (getIntValue() == getMax())
            selectOption(current_, true);
        return true;
    }
    if (options_.empty())
        return true;
    if (current_ >= countOptions())
        current_ = 0;
    auto* menu = new UMenu(nullptr, kMenuFlags);
    for (int32_t i = 0; i < countOptions(); ++i)
        menu->appendItem(options_[size_t(i)].name.text(), i + 1);
    if (UMenuItem* item = menu->getItem(current_))
        item->setChecked(true);
    // The menu runs while this method is still active, and what happens meanwhile could release
    // the button. The extra reference keeps the members used below valid until release().
    retain();
    const int32_t choice = menu->popUp(menuPoint(*this), current_, nullptr);
    menu->release();
    // A negative choice means nothing was picked, and picking the current option again sends
    // nothing.
    if (choice >= 0 && choice != current_)
        selectOption(choice, true);
    release();
    return true;
}

// --- GMultiToolButton ----------------------------------------------------------------------

GMultiToolButton::GMultiToolButton(const URect& frame, UBitmap* face, GTool* tool) : GToolButton(frame, face, tool, 0)
{
    // The first tool goes into tools_ with the others, whose references the destructor releases.
    // Leaving ownsTool_ true would release the current tool twice.
    ownsTool_ = false;
    if (tool)
        tools_.push_back(tool);
}

GMultiToolButton::~GMultiToolButton()
{
    for (GTool* tool : tools_)
        tool->release();
}

// Takes over the caller's reference without a retain. The destructor releases once per entry, so
// each added tool needs a reference of its own.
void GMultiToolButton::addTool(GTool* tool)
{
    if (tool)
        tools_.push_back(tool);
}

GTool* GMultiToolButton::getToolAt(int32_t index) const
{
    return index >= 0 && index < countTools() ? tools_[size_t(index)] : nullptr;
}

// Changes what the button shows but sends no message; callers follow it with pressAnew() or
// update(). A tool that is null, already current or not in tools_ is ignored.
void GMultiToolButton::setCurrentTool(GTool* tool)
{
    if (!tool || tool == getTool())
        return;
    const auto it = std::find(tools_.begin(), tools_.end(), tool);
    if (it == tools_.end())
        return;
    showTool(tool);
    if (tool->getIcon() != getOverlay())
        setOverlay(tool->getIcon());
    invalidateAll();
    const char* title = tool->getTitle();
    setName(title ? title : "Tool");
    setToolTip(title ? title : "Tool");
    current_ = int32_t(it - tools_.begin());
}

bool GMultiToolButton::selectToolByClass(const char* className)
{
    for (GTool* tool : tools_)
        if (isClass(tool, className)) {
            // The tool has to change before the press, because sendSetTool() sends the current
            // one.
            setCurrentTool(tool);
            pressAnew();
            return true;
        }
    return false;
}

void GMultiToolButton::selectToolAt(int32_t index)
{
    GTool* tool = getToolAt(index);
    if (!tool)
        return;
    setCurrentTool(tool);
    pressAnew();
}

// While the button is off, or has no tools, the press is an ordinary one. Only a button that is
// already on opens the menu of its tools.
bool GMultiToolButton::onMouseDown(const UPoint& where)
{
    if (getIntValue() != getMax() || tools_.empty())
        return trackMouse(where);
    auto* menu = new UMenu(nullptr, kMenuFlags);
    for (int32_t i = 0; i < countTools(); ++i) {
        const char* title = tools_[size_t(i)]->getTitle();
        menu->appendItem(title ? title : "Tool", i + 1);
    }
    if (UMenuItem* item = menu->getItem(current_))
        item->setChecked(true);
    retain();
    const int32_t choice = menu->popUp(menuPoint(*this), current_, nullptr);
    menu->release();
    if (GTool* chosen = getToolAt(choice); chosen && chosen != getTool()) {
        setCurrentTool(chosen);
        // The value is at its maximum already and does not change, so update() is called by hand
        // to send "Set Tool" for the new tool.
        update(getValue(), UValue::kHintChanged);
    }
    release();
    return true;
}

// --- GToolGroup ----------------------------------------------------------------------------

GToolGroup::~GToolGroup()
{
    // GToolPopup posts messages to the group; one still waiting must not reach it after its
    // destruction.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Puts the button to the right of the existing children and stretches the group around it. With
// two children and a width of 20 the button moves 40 to the right. The offset relies on the child
// count, so it has to be computed before addChild().
void GToolGroup::place(GToolButton* button)
{
    URect rect = button->getFrame();
    rect.offset(getChildCount() * rect.getWidth(), 0);
    button->setFrame(rect, false);
    addChild(button);
    const URect& frame = getFrame();
    setFrame(URect(frame.left, 0, frame.left + rect.right, rect.bottom), true);
}

bool GToolGroup::addToolButton(GTool* tool)
{
    UBitmap* face = findEditorBitmap("bmOnOffButton");
    place(new GToolButton(buttonRect(face), face, tool, 0));
    return true;
}

GOptionToolButton* GToolGroup::addOptionToolButton(GTool* tool)
{
    UBitmap* face = findEditorBitmap("bmOnOffOptionButton");
    auto* button = new GOptionToolButton(buttonRect(face), face, tool);
    place(button);
    return button;
}

GMultiToolButton* GToolGroup::addMultiToolButton(GTool* tool)
{
    UBitmap* face = findEditorBitmap("bmOnOffOptionButton");
    auto* button = new GMultiToolButton(buttonRect(face), face, tool);
    place(button);
    return button;
}

// The index counts all children, not only controls. One that is out of range or belongs to another
// kind of view gives null.
UControl* GToolGroup::getControl(int32_t index) const
{
    std::vector<UView*> children;
    getChildren(children);
    UView* child = index >= 0 && index < int32_t(children.size()) ? children[size_t(index)] : nullptr;
    return child && child->isA("UControl") ? static_cast<UControl*>(child) : nullptr;
}

GTool* GToolGroup::getTool(int32_t index) const
{
    UControl* control = getControl(index);
    return control && control->isA("GToolButton") ? static_cast<GToolButton*>(control)->getTool() : nullptr;
}

// Here the index counts tool buttons only, so other children do not shift it, unlike in getTool().
GToolButton* GToolGroup::getToolButton(int32_t index) const
{
    std::vector<UView*> children;
    getChildren(children);
    int32_t n = 0;
    // n++ runs only for tool buttons, since the class test comes first.
    for (UView* child : children)
        if (child->isA("GToolButton") && n++ == index)
            return static_cast<GToolButton*>(child);
    return nullptr;
}

int32_t GToolGroup::countToolButtons() const
{
    std::vector<UView*> children;
    getChildren(children);
    return int32_t(std::count_if(children.begin(), children.end(), [](UView* v) { return v->isA("GToolButton"); }));
}

// Gives the position among the tool buttons of the first one that is on, or -1 when none is.
int32_t GToolGroup::getSelectedIndex() const
{
    std::vector<UView*> children;
    getChildren(children);
    int32_t n = 0;
    for (UView* child : children)
        if (child->isA("GToolButton")) {
            if (static_cast<GToolButton*>(child)->getIntValue() != 0)
                return n;
            ++n;
        }
    return -1;
}

bool GToolGroup::selectToolAt(int32_t index)
{
    UControl* control = getControl(index);
    if (!control || !control->getValue())
        return false;
    UValue* value = control->getValue();
    // The step through the minimum makes a change even when the button is already on, so its tool
    // is announced again.
    value->setValue(value->getMin());
    value->setValue(value->getMax());
    return true;
}

// The first match in child order wins. A multi button is asked for all its tools, not just the
// current one, and switches to the match itself.
bool GToolGroup::selectTool(const char* className)
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        if (!child->isA("GToolButton"))
            continue;
        if (child->isA("GMultiToolButton") && static_cast<GMultiToolButton*>(child)->selectToolByClass(className))
            return true;
        auto* button = static_cast<GToolButton*>(child);
        if (isClass(button->getTool(), className)) {
            button->setIntValue(button->getMin());
            button->setIntValue(button->getMax());
            return true;
        }
    }
    return false;
}

// Looks through the same tools as selectTool() but presses nothing, so a tool hidden behind a
// multi button counts too.
bool GToolGroup::hasTool(const char* className) const
{
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        if (child->isA("GMultiToolButton")) {
            auto* multi = static_cast<GMultiToolButton*>(child);
            for (int32_t i = 0; i < multi->countTools(); ++i)
                if (isClass(multi->getToolAt(i), className))
                    return true;
        } else if (child->isA("GToolButton") && isClass(static_cast<GToolButton*>(child)->getTool(), className)) {
            return true;
        }
    }
    return false;
}

// Reports the first control that is on, counted among the controls. The option stays -1 for a
// plain button, and both stay -1 when nothing is on.
void GToolGroup::getState(int32_t& button, int32_t& option) const
{
    button = -1;
    option = -1;
    std::vector<UView*> children;
    getChildren(children);
    int32_t n = 0;
    for (UView* child : children) {
        if (!child->isA("UControl"))
            continue;
        if (static_cast<UControl*>(child)->getIntValue() != 0) {
            button = n;
            if (child->isA("GOptionToolButton"))
                option = static_cast<GOptionToolButton*>(child)->getCurrentOption();
            else if (child->isA("GMultiToolButton"))
                option = static_cast<GMultiToolButton*>(child)->getCurrentIndex();
            return;
        }
        ++n;
    }
}

// The button is switched on first and its option or tool chosen second. An option of -1, as
// getState() reports for a plain button, is refused by the range checks of selectOption() and
// selectToolAt().
void GToolGroup::setState(int32_t button, int32_t option)
{
    UControl* control = getControl(button);
    if (!control || !control->getValue())
        return;
    control->getValue()->changeValue(control->getMax());
    if (control->isA("GOptionToolButton"))
        static_cast<GOptionToolButton*>(control)->selectOption(option, true);
    else if (control->isA("GMultiToolButton"))
        static_cast<GMultiToolButton*>(control)->selectToolAt(option);
}

// Receives the choice that GToolPopup posts. The tool is matched by class name, so the group's own
// button is pressed, which then tells the window.
bool GToolGroup::handleMessage(FMessage* message)
{
    if (!message || !message->is("Set Tool"))
        return false;
    if (CmObject* tool = message->getObject("Tool"))
        selectTool(tool->getClassName());
    setMessageAnswer(message, 1);
    return true;
}

void GToolGroup::onAttached(UView* parent)
{
    URadioGroup::onAttached(parent);
    // The selected button shows fully on; with none pressed that is the first, so a window
    // opens with a tool active (its press sends "Set Tool" now that the group is shown).
    if (UControl* button = getButton(getSelected()))
        if (button->getValue() && button->getIntValue() != button->getMax())
            button->getValue()->changeValue(button->getMax());
}

// --- GToolPopup ----------------------------------------------------------------------------

GToolPopup::GToolPopup(GToolGroup* group) : UPopupWindow(URect(0, 0, 1, 1), kPopupFlags, nullptr), group_(group)
{
    setStateBits(kStateCloseOnDeactivate, true);
    UBitmap* face = findEditorBitmap("bmOnOffButton");
    // Without a face or a group the popup gets no buttons and is not shown.
    if (!face || !group_)
        return;
    // Gathers the tools in child order and spreads a multi button's tools out, so each gets a
    // button of its own here.
    std::vector<GTool*> tools;
    std::vector<UView*> children;
    group_->getChildren(children);
    for (UView* child : children) {
        if (child->isA("GMultiToolButton")) {
            auto* multi = static_cast<GMultiToolButton*>(child);
            for (int32_t i = 0; i < multi->countTools(); ++i)
                tools.push_back(multi->getToolAt(i));
        } else if (child->isA("GToolButton")) {
            if (GTool* tool = static_cast<GToolButton*>(child)->getTool())
                tools.push_back(tool);
        }
    }
    const URect first = buttonRect(face);
    // Half the tools, rounded up, go in a row, which makes two rows at most: 9 tools give (9 + 1)
    // / 2 = 5, then 4. Few tools stay in one row, as kMinimumPerRow sets the lower bound.
    const int32_t perRow = std::max<int32_t>(kMinimumPerRow, (int32_t(tools.size()) + 1) / 2);
    URect rect = first;
    int32_t inRow = 0;
    for (GTool* tool : tools) {
        // The new button releases its tool when it is destroyed, while the group's button still
        // holds it, so each needs its own reference.
        tool->retain();
        addChild(new GToolButton(rect, face, tool, 0));
        rect.offset(rect.getWidth(), 0);
        if (++inRow == perRow) {
            inRow = 0;
            // Goes back to the left edge of the first button and down by one button's height.
            rect.offset(first.left - rect.left, rect.getHeight());
        }
    }
    sizeToChildren(0, 0);
    UPoint mouse;
    if (UController* controller = UController::getController())
        controller->getMousePosition(mouse);
    // Half a button's width up and left puts the first button under the pointer: with a width of
    // 24 and the mouse at (100, 80), the window goes to (88, 68).
    const int32_t half = first.getWidth() / 2;
    setPosition(UPoint(mouse.x - half, mouse.y - half));
    setCursor(UCursor::getThemeCursor(0));
    show();
}

GToolPopup::~GToolPopup()
{
    // The "closeWindow" posted by handleMessage() may still be waiting when the popup is
    // destroyed.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Catches the "Set Tool" of the popup's own buttons. Both steps are posted, not done at once,
// because the sending button is still in its update() and closing the window here could destroy
// it.
bool GToolPopup::handleMessage(FMessage* message)
{
    if (message && message->is("Set Tool") && group_) {
        if (FMessenger* messenger = FMessenger::getMessenger()) {
            messenger->post(this, new FMessage("closeWindow"));
            // The group gets a clone, because the button releases the original as soon as this
            // call returns.
            messenger->post(group_, static_cast<FMessage*>(message->clone()));
        }
        setMessageAnswer(message, 1);
        return true;
    }
    return UPopupWindow::handleMessage(message);
}

// Releasing the mouse closes the popup, whether or not a tool was chosen.
bool GToolPopup::onMouseUp(const UPoint&)
{
    close();
    return true;
}

} // namespace lumetra
