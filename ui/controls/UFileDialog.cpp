/*
 * Runs file and folder dialogs built from the toolkit's own controls. A DialogRequest is first
 * turned into a Layout, then into child controls; the buttons, the path field and the pop-up
 * report to UFileDialog::update by tag, the list through two callbacks. Changes of folder or
 * filter end in listFolder, which refills the list and the path field, while confirm and cancel
 * end in finish, which stores the answer and lets runDialog's loop stop. A client in the request
 * is told of these steps, and its extra view sits in a UAddedWindow that shares the dialog's
 * server window, so the dialog passes drawing, clicks and resizes on to it. Names are kept as
 * UTF-8 and converted where they are shown or typed.
 */
#include "ui/controls/UFileDialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/NativeText.h"
#include "persistence/files/UFileSelector.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/TextPrompt.h"
#include "platform/ui/Events.h"
#include "platform/ui/Toolbox.h"
#include "platform/ui/Window.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UScreen.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

// The added window constructed last; its destructor clears this only while it still points to that
// same window.
UAddedWindow* gAddedWindow = nullptr;
// The innermost running dialog. runDialog keeps the previous one in outer_ and puts it back at the
// end, so dialogs can nest.
UFileDialog* gRunning = nullptr;

// Gives a usable scheme even for a view that has none: the fallback is a function static, so the
// returned reference stays valid after the call.
UScheme& schemeOf(const UView& view)
{
    if (UScheme* scheme = view.getScheme())
        return *scheme;
    static UScheme standard;
    return standard;
}

// A file system name (UTF-8) as the program's texts hold it; a name the application's
// encoding cannot hold keeps its UTF-8 bytes.
std::string shown(const std::string& utf8)
{
    CmStr text(utf8.c_str());
    return nativetext::toApplication(text) ? std::string(text.text()) : utf8;
}

// The way back from shown(), for text typed by the user. If the conversion fails the bytes are
// taken as they are, with null becoming an empty string.
std::string fromApplication(const char* text)
{
    std::string utf8;
    if (!nativetext::toUtf8(CmStr(text), utf8))
        utf8 = text ? text : "";
    return utf8;
}

// The cast matters: tolower is undefined for negative values, and bytes of non-ASCII letters are
// negative where char is signed.
char folded(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Compares byte by byte without regard to case; an empty prefix matches every name.
bool startsWithFolded(const std::string& name, const std::string& prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (folded(name[i]) != folded(prefix[i]))
            return false;
    return true;
}

// The suffix comes without its dot, and at least one character must stand before that dot. "a.TXT"
// with "txt" passes (5 > 4, and the character at index 1 is a dot); ".txt" has length 4 and is
// refused.
bool endsWithFolded(const std::string& name, const std::string& suffix)
{
    if (name.size() <= suffix.size() + 1 || name[name.size() - suffix.size() - 1] != '.')
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (folded(name[name.size() - suffix.size() + i]) != folded(suffix[i]))
            return false;
    return true;
}

bool isFolderMode(dialogs::DialogMode mode)
{
    return mode == dialogs::DialogMode::chooseFolder || mode == dialogs::DialogMode::chooseOrCreateFolder;
}

// A link counts as there even when it leads nowhere.
bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The name field and the pop-up: the label at the left keeps its width, the box the rest.
constexpr uint32_t kLabelledLine = UTextDisplay::kFixedFrame | UTextDisplay::kBoxAtRight;

// Takes the scheme's own button if it really is a UControl; another kind of view is released and a
// plain control made in its place. The tag is what UFileDialog::update later uses to tell the
// buttons apart.
UControl* pushButton(UScheme& scheme, const URect& at, const char* title, CmObject* owner, int32_t tag)
{
    UView* view = scheme.createControl(0, at, 0, nullptr, title);
    auto* button = dynamic_cast<UControl*>(view);
    if (!button) {
        if (view)
            view->release();
        button = new UControl(at, title, nullptr);
    }
    button->setOwner(owner, tag);
    return button;
}

// The save dialog's name field: Esc gives up the edit and then the dialog, as it would
// anywhere else in the dialog.
class NameField : public UTextEdit {
public:
    using UTextEdit::UTextEdit;
    // The field handles the key first, so its edit has ended before the window sees Esc; the
    // window's result then replaces the field's.
    bool onKeyDown(const UKeyCode& key) override
    {
        const bool taken = UTextEdit::onKeyDown(key);
        if (key.virtualKey == UKeyCode::kEscape)
            if (UWindow* window = getWindow())
                return window->onKeyDown(key);
        return taken;
    }
};

// The folder's path: Return goes to the folder typed, never on to the dialog's OK; Esc gives
// up the edit and then the dialog.
class PathField : public UTextEdit {
public:
    using UTextEdit::UTextEdit;
    bool onKeyDown(const UKeyCode& key) override
    {
        // Ending the edit publishes the text under kPathTag, which makes UFileDialog::update call
        // pathTyped at once. Returning true without asking the base class or the window keeps the
        // key from confirming the dialog.
        if (key.virtualKey == UKeyCode::kReturn || key.virtualKey == UKeyCode::kEnter) {
            // The edit ends (its text becomes the value) and goes on, for the next folder.
            onFocusLost();
            onFocusGained();
            return true;
        }
        const bool taken = UTextEdit::onKeyDown(key);
        if (key.virtualKey == UKeyCode::kEscape)
            if (UWindow* window = getWindow())
                return window->onKeyDown(key);
        return taken;
    }
};

// The start-up hook: the dialog opens at (300, 200) until the user moved it.
bool storeDefaultLocation()
{
    // The default is written just when the section is missing or empty, so a location saved
    // earlier is not overwritten.
    FDefaults* section = FDefaultPool::getSection("UFileSelector", 0, false);
    if (!section || section->isEmpty())
        FDefaultPool::setObject("UFileSelector", "Location", new UPoint(300, 200), 0);
    return true;
}

// After a file dialog the panels are highlighted again and the activate events it left
// behind are served.
void afterFileDialog()
{
    UController* controller = UController::getController();
    UDesktop* desktop = UDesktop::getDesktop();
    if (!controller || !desktop)
        return;
    for (UWindow* panel : desktop->getWindows(UDesktop::kFloatingPlane))
        panel->setHilite(true);
    if (!ui::WindowServer::hasInstance())
        return;
    // The mask takes activate events and leaves other kinds in the queue. Each one is read
    // straight into the controller's event record, since dispatchEvent gets no event passed to it.
    while (ui::GetNextEvent(ui::activMask, &UController::getEventRecord()))
        controller->dispatchEvent();
}

} // namespace

// --- UAddedWindow ------------------------------------------------------------------------

UAddedWindow::UAddedWindow() { setStyle(kStyle); }

// The window takes the dialog's bounds, not those of the area, so both share one coordinate
// system: points and rectangles of the dialog can be passed on unchanged. The view is therefore
// moved by the area's corner; one at (0, 0) with an area at (10, 300) lands at (10, 300).
UAddedWindow::UAddedWindow(UView* view, const UPoint& areaTopLeft, UWindow* dialog)
    : UWindow(dialog ? dialog->getBounds() : URect(), kStyle, "AddedWindow"), dialog_(dialog)
{
    gAddedWindow = this;
    setBackgroundColor(schemeOf(*this).getBrush(SchemeElement::kDialogBack));
    if (view) {
        URect frame = view->getFrame();
        frame.offset(areaTopLeft.x, areaTopLeft.y);
        view->setFrame(frame, false);
        view->setSizeMode(int16_t(0xf00));
        addChild(view);
    }
    if (dialog && dialog->getWindowRef()) {
        setWindowRef(dialog->getWindowRef());
        // The server window still answers to the dialog.
        static_cast<ui::Window*>(dialog->getWindowRef())->setRefCon(reinterpret_cast<uintptr_t>(dialog));
    }
}

UAddedWindow::~UAddedWindow()
{
    // A dialog nested in this one may have put its own added window here; that entry must not be
    // wiped.
    if (gAddedWindow == this)
        gAddedWindow = nullptr;
    // The view goes back to its owner as it came.
    if (UView* view = getAddedView())
        removeChild(view);
}

UAddedWindow* UAddedWindow::getAddedWindow() { return gAddedWindow; }

// The added view gets each message first; the window's own handling is used when the view declines
// or there is none.
bool UAddedWindow::handleMessage(FMessage* message)
{
    if (UView* view = getAddedView(); view && view->handleMessage(message))
        return true;
    return UWindow::handleMessage(message);
}

// Calls UView's show and not UWindow's, because the server window belongs to the dialog. Without a
// server window nothing happens and the result is false.
bool UAddedWindow::show()
{
    if (!getWindowRef())
        return false;
    UView::show();
    if (UController* controller = UController::getController())
        controller->setMouseTrackingPaused(false);
    updateBounds();
    updateFrame();
    return true;
}

// Prefers the fallback scheme to the default one. The drawing code here reaches it through
// schemeOf, which copes with a null result.
UScheme* UAddedWindow::getScheme() const
{
    if (UScheme* fallback = UScheme::getFallbackScheme())
        return fallback;
    return UScheme::getDefaultScheme();
}

// Moves the view to the area's top left corner, keeping its size except on attached edges. A view
// at (10, 300, 110, 340) and an area of (10, 350, 210, 390) give (10, 350, 110, 390); with
// kAttachRight the right edge becomes 210.
void UAddedWindow::adjustArea(const URect& area)
{
    UView* view = getAddedView();
    if (!view)
        return;
    URect frame = view->getFrame();
    frame.offset(area.left - frame.left, area.top - frame.top);
    if (view->getSizeMode() & kAttachRight)
        frame.right = area.right;
    if (view->getSizeMode() & kAttachBottom)
        frame.bottom = area.bottom;
    view->setFrame(frame, false);
    updateFrame();
    updateBounds();
}

void UAddedWindow::drawArea(const URect& area)
{
    // The server window makes its port anew when it changes size.
    if (getWindowRef())
        setPort(&static_cast<ui::Window*>(getWindowRef())->port());
    // The area may be empty because drawContent passes the part of the strip that needs drawing,
    // which can be nothing.
    if (area.isEmpty() || !getPort())
        return;
    // The device is made after the port was renewed and clipped before anything is painted, so the
    // view cannot draw over the dialog's controls.
    auto* device = new UScreen(this);
    device->setClipRect(area);
    setScreenDevice(device);
    {
        // This scope closes the port after the background is filled and before the view draws
        // itself.
        UDrawPort port(this);
        port.setBrush(schemeOf(*this).getBrush(SchemeElement::kDialogBack));
        port.fillRect(area);
    }
    UView::draw(area);
    // Detached before the release, so that the window does not keep a pointer to a device that may
    // be gone.
    setScreenDevice(nullptr);
    device->release();
    validate();
}

// --- UFileEntryList ----------------------------------------------------------------------

UFileEntryList::UFileEntryList() : scroll_(new UScrollValue()) { scroll_->addDependent(this); }

// The scroll value is the link to the scroll bar: the dialog gives the bar this same object, and
// being its dependent lets update() hear when the bar moves it.
UFileEntryList::UFileEntryList(const URect& frame, bool several)
    : UView(frame, "Entries"), several_(several), scroll_(new UScrollValue())
{
    setWantsFocus(true);
    scroll_->addDependent(this);
}

UFileEntryList::~UFileEntryList()
{
    // The dependency goes first: whoever else still holds the value could otherwise notify a list
    // that no longer exists.
    scroll_->removeDependent(this);
    scroll_->release();
}

// Brings the scroll value in line with the entries, the height and top_. With 20 entries and 8
// visible rows the page step is 7, which keeps one row in sight when paging, and the maximum is
// 12, where rows 12 to 19 show. The value is set after the limits it has to fit.
void UFileEntryList::followRows()
{
    const int32_t rows = std::max<int32_t>(1, visibleRows());
    scroll_->setLineStep(1);
    scroll_->setPageStep(std::max<int32_t>(1, rows - 1));
    scroll_->setViewSize(rows);
    scroll_->setMax(std::max<int32_t>(0, int32_t(entries_.size()) - rows));
    if (scroll_->getValue() != top_)
        scroll_->setValue(top_);
}

void UFileEntryList::update(CmObject* sender, int32_t hint)
{
    // Setting the value in followRows comes back here too; scrollTo then finds top_ unchanged and
    // stops, which ends the circle.
    if (sender == scroll_ && hint == UValue::kHintChanged) {
        scrollTo(scroll_->getValue());
        return;
    }
    UView::update(sender, hint);
}

void UFileEntryList::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    // A new height changes the number of visible rows, and with it the page step and the maximum.
    followRows();
}

// Replaces the whole content and starts again at the top with nothing selected. An earlier error
// is cleared because draw() would show it instead of the rows. onSelect is not called.
void UFileEntryList::setEntries(std::vector<dialogs::FolderEntry> entries)
{
    entries_ = std::move(entries);
    error_.clear();
    selection_.clear();
    // Reset before followRows, which passes it on to the scroll value.
    top_ = 0;
    typed_.clear();
    followRows();
    invalidateAll();
}

// The entries go as well, so clicks and keys find nothing to select while the message is shown.
void UFileEntryList::setError(const std::string& message)
{
    entries_.clear();
    selection_.clear();
    top_ = 0;
    error_ = message;
    followRows();
    invalidateAll();
}

void UFileEntryList::scrollTo(int32_t top)
{
    // Held at 0 when all entries fit, which also keeps the clamp's bounds in order. With 20
    // entries and 8 rows the last top is 12: a request for 15 gives 12, one for -3 gives 0.
    const int32_t last = std::max<int32_t>(0, int32_t(entries_.size()) - visibleRows());
    top = std::clamp(top, 0, last);
    if (top != top_) {
        top_ = top;
        followRows();
        invalidateAll();
    }
}

// Selects without telling anyone, for use by the program; userSelect adds the callback. An index
// outside the entries, such as -1, just clears the selection. Scrolling goes no further than
// needed: with 8 rows from 0, index 10 sets the top to 3, so that it becomes the last row shown.
void UFileEntryList::select(int32_t index)
{
    selection_.clear();
    if (index >= 0 && index < int32_t(entries_.size())) {
        selection_.push_back(index);
        if (index < top_)
            scrollTo(index);
        else if (index >= top_ + visibleRows())
            scrollTo(index - visibleRows() + 1);
    }
    invalidateAll();
}

// Choosing the sole selected entry again does nothing, so the client gets no repeated event.
void UFileEntryList::userSelect(int32_t index)
{
    if (selection_.size() == 1 && selection_.front() == index)
        return;
    select(index);
    if (onSelect)
        onSelect();
}

// The area asked for is ignored and the whole list painted each time.
void UFileEntryList::draw(const URect&)
{
    UDrawPort port(this);
    port.focus();
    UScheme& scheme = schemeOf(*this);
    const URect all(0, 0, getWidth(), getHeight());
    port.setBrush(scheme.getBrush(SchemeElement::kListBack));
    port.fillRect(all);
    UFont font = scheme.getFont(0);
    if (!error_.empty()) {
        font.setColor(scheme.getBrush(SchemeElement::kListFore).getColor());
        port.setFont(font);
        port.drawTextInRect(error_.c_str(), URect(0, 0, getWidth(), kRowHeight), 1, 4);
        return;
    }
    // Runs one row past the full rows, so that an entry cut off by the lower edge is drawn too.
    for (int32_t row = 0; row <= visibleRows() && top_ + row < int32_t(entries_.size()); ++row) {
        const int32_t index = top_ + row;
        const URect r(0, row * kRowHeight, getWidth(), (row + 1) * kRowHeight);
        // The search relies on selection_ being in ascending order; code that changes the
        // selection must keep it so.
        const bool selected = std::binary_search(selection_.begin(), selection_.end(), index);
        if (selected) {
            port.setBrush(scheme.getBrush(SchemeElement::kListSelect));
            port.fillRect(r);
        }
        font.setColor(
            scheme.getBrush(selected ? SchemeElement::kListSelectText : SchemeElement::kListFore).getColor());
        port.setFont(font);
        const dialogs::FolderEntry& entry = entries_[size_t(index)];
        // The slash marks a folder on screen only; the entry's name stays without it and can be
        // used in paths.
        const std::string text = shown(entry.name) + (entry.folder ? "/" : "");
        port.drawTextInRect(text.c_str(), r, 1, 4);
    }
}

bool UFileEntryList::onMouseDown(const UPoint& where)
{
    // Done before the click is examined, so a click on the empty part also brings the keyboard to
    // the list.
    if (UController* controller = UController::getController())
        controller->setFocusView(this);
    const int32_t index = top_ + where.y / kRowHeight;
    // A click below the last entry clears the selection.
    if (index < 0 || index >= int32_t(entries_.size())) {
        userSelect(-1);
        return true;
    }
    UController* controller = UController::getController();
    const uint32_t modifiers = controller ? controller->getLastModifiers() : 0;
    // Without a selection to extend, or in a list for a single choice, the modifiers are ignored
    // and the click selects just that entry.
    if (several_ && !selection_.empty() && (modifiers & (UKeyCode::kCommand | UKeyCode::kShift))) {
        if (modifiers & UKeyCode::kShift) {
            // The anchor is the lowest selected entry, not the one clicked last. With 3 and 5
            // selected, a Shift-click on 8 gives 3 to 8, and one on 1 gives 1 to 3.
            const int32_t anchor = selection_.front();
            selection_.clear();
            for (int32_t i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
                selection_.push_back(i);
        } else {
            // Command toggles one entry. The position found is also where an insertion keeps the
            // order: 2 and 6 with a click on 4 become 2, 4, 6, and a second click on 4 takes it
            // out again.
            auto at = std::lower_bound(selection_.begin(), selection_.end(), index);
            if (at != selection_.end() && *at == index)
                selection_.erase(at);
            else
                selection_.insert(at, index);
        }
        invalidateAll();
        if (onSelect)
            onSelect();
        return true;
    }
    // Selected before onOpen is called, because opening a file goes on to confirm(), which reads
    // the selection.
    userSelect(index);
    // The controller looks ahead for the second click of a double click, which opens.
    if (controller && controller->isDoubleClick() && onOpen)
        onOpen(index);
    return true;
}

bool UFileEntryList::onKeyDown(const UKeyCode& key)
{
    const int32_t count = int32_t(entries_.size());
    // The highest selected index, or -1 for none; the arrow and page keys count from here. In an
    // empty list those keys are taken but change nothing.
    const int32_t current = selection_.empty() ? -1 : selection_.back();
    switch (key.virtualKey) {
    case UKeyCode::kUp:
        // With nothing selected Up chooses the first entry, and so does Down, where -1 + 1 gives
        // 0.
        if (count)
            userSelect(current <= 0 ? 0 : current - 1);
        return true;
    case UKeyCode::kDown:
        if (count)
            userSelect(std::min(current + 1, count - 1));
        return true;
    case UKeyCode::kHome:
        if (count)
            userSelect(0);
        return true;
    case UKeyCode::kEnd:
        if (count)
            userSelect(count - 1);
        return true;
    case UKeyCode::kPageUp:
        if (count)
            userSelect(std::max(0, current - visibleRows()));
        return true;
    case UKeyCode::kPageDown:
        // Without a selection it counts from entry 0, so with 8 visible rows it goes to entry 8,
        // or to the last one if there are fewer.
        if (count)
            userSelect(std::min(count - 1, std::max(0, current) + visibleRows()));
        return true;
    case UKeyCode::kReturn:
    case UKeyCode::kEnter:
        // Return goes into a single selected folder. In other cases false is returned, so that the
        // key stays free for whoever handles it next.
        if (returnOpensFolders && current >= 0 && selection_.size() == 1 && entries_[size_t(current)].folder &&
            onOpen) {
            onOpen(current);
            return true;
        }
        return false;
    default:
        break;
    }
    // Keys that carry no printable character, and those with Command or Control, are left to
    // others.
    if (key.virtualKey != 0 || key.character < ' ' || (key.modifiers & (UKeyCode::kCommand | UKeyCode::kControl)))
        return false;
    // Type-ahead: what was typed within a second selects the first entry it begins.
    const int32_t now = UController::getMilliseconds();
    // The pause is measured from the last character taken, not from the first, so steady typing
    // keeps extending the prefix.
    if (now - typedAt_ > kTypeAheadMs)
        typed_.clear();
    typedAt_ = now;
    typed_ += char(key.character);
    // Entries are compared as shown, in the encoding the typed characters have. If none matches,
    // the selection stays as it is.
    for (int32_t i = 0; i < count; ++i)
        if (startsWithFolded(shown(entries_[size_t(i)].name), typed_)) {
            userSelect(i);
            break;
        }
    return true;
}

bool UFileEntryList::handleMessage(FMessage* message)
{
    // A positive distance moves towards the start: from top 5 a distance of 3 gives 2. scrollTo
    // keeps the result in range.
    if (message && message->is("Wheel")) {
        scrollTo(top_ - message->getInt("Distance"));
        return true;
    }
    return UView::handleMessage(message);
}

// --- UFileDialog -------------------------------------------------------------------------

UFileDialog::Layout UFileDialog::layoutFor(const dialogs::DialogRequest& request, const UPoint& addedSize)
{
    // The layout is worked out before the dialog exists, as the base class needs its size, so the
    // scheme cannot come from the view. Without a default scheme a local one supplies the
    // measures.
    UScheme standard;
    UScheme* current = UScheme::getDefaultScheme();
    UScheme& scheme = current ? *current : standard;
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t b = scheme.getMetric(SchemeMetric::kButtonHeight);
    const int32_t w = scheme.getMetric(SchemeMetric::kButtonWidth);
    Layout layout;
    // An added view wider than the usual dialog widens it, with a margin on both sides.
    const int32_t W = std::max(kMinWidth, addedSize.x + 2 * m);
    layout.width = W;
    // The path field and the Up button share a line with one margin between them. With a margin of
    // 10, a button width of 70 and a width of 400, the field runs from 10 to 310 and the button
    // from 320 to 390.
    layout.folderLine = URect(m, m, W - 2 * m - w, m + kLineHeight);
    layout.up = URect(W - m - w, m, W - m, m + kLineHeight);
    // From here y is the top of the next free line. Each part that is present adds its height and
    // a margin, so absent parts leave no gap and keep an empty rectangle, which the constructor
    // and report() test.
    int32_t y = m + kLineHeight + m;
    if (request.mode == dialogs::DialogMode::saveFile) {
        layout.name = URect(m, y, W - m, y + kLineHeight);
        y += kLineHeight + m;
    }
    layout.list = URect(m, y, W - m, y + kListHeight);
    y += kListHeight + m;
    // The request's own entries make a pop-up whatever their number. Filters make one when there
    // is no client and at least two to choose from; folder modes have none.
    bool popup = !request.popup.empty() || (!request.client && request.filters.size() >= 2);
    if (isFolderMode(request.mode))
        popup = false;
    if (popup) {
        layout.popup = URect(m, y, W - m, y + kLineHeight);
        y += kLineHeight + m;
    }
    if (addedSize.x > 0 || addedSize.y > 0) {
        layout.area = URect(m, y, m + addedSize.x, y + addedSize.y);
        y += addedSize.y + m;
    }
    // What remains below y is the row of buttons and the bottom margin.
    layout.height = y + b + m;
    return layout;
}

namespace {

UPoint addedSizeOf(const dialogs::DialogRequest& request)
{
    const auto* view = dynamic_cast<const UView*>(request.addedView);
    return view ? UPoint(view->getWidth(), view->getHeight()) : UPoint();
}

} // namespace

// Delegates so that one Layout serves both the base class, for the size, and the controls.
UFileDialog::UFileDialog(const dialogs::DialogRequest& request)
    : UFileDialog(request, layoutFor(request, addedSizeOf(request)))
{
}

UFileDialog::UFileDialog(const dialogs::DialogRequest& request, const Layout& layout)
    : UModalDialog(URect(0, 0, layout.width, layout.height),
                   kStyleResizable | kStyleKeepPosition | kStyleReturnToDialog, shown(request.title).c_str()),
      request_(request),
      layout_(layout)
{
    // The same key under which storeDefaultLocation puts the first position.
    setSettingsKey("UFileSelector");
    UScheme& scheme = schemeOf(*this);
    // Made larger, the list takes the height and everything the width; what lies below the
    // list moves down.
    path_ = new PathField(layout_.folderLine, 0, "", "", 0);
    path_->setOwner(this, kPathTag);
    path_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight));
    addChild(path_);
    UControl* up = pushButton(scheme, layout_.up, tr("Up"), this, kUpTag);
    up->setSizeMode(int16_t(kAttachRight));
    addChild(up);
    if (request_.mode == dialogs::DialogMode::saveFile) {
        // The last argument is the width of the box, so the label at its left has kLabelWidth.
        name_ = new NameField(layout_.name, kLabelledLine, shown(request_.startName).c_str(), tr("Name"),
                              layout_.name.getWidth() - kLabelWidth);
        name_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight));
        addChild(name_);
    }
    list_ = new UFileEntryList(layout_.list, request_.mode == dialogs::DialogMode::openFiles);
    list_->onSelect = [this] { entrySelected(); };
    list_->onOpen = [this](int32_t index) { entryOpened(index); };
    // Choosing a folder, Return takes the selected one; a double click still goes in.
    list_->returnOpensFolders = !isFolderMode(request_.mode);
    list_->setSizeMode(int16_t(kSizeModeMask));
    addChild(list_);
    // The list's scroll bar at its right, inside the list's place.
    {
        const int32_t bw = scheme.getMetric(SchemeMetric::kScrollBarWidth);
        const URect place = layout_.list;
        // The bar takes its width from the list's place; the two together fill the rectangle of
        // the layout.
        list_->setFrame(URect(place.left, place.top, place.right - bw, place.bottom), false);
        auto* bar = new UScrollBar(URect(place.right - bw, place.top, place.right, place.bottom), UScrollBar::kVertical,
                                   list_->getScrollValue());
        bar->setSizeMode(int16_t(kAttachTop | kAttachRight | kAttachBottom));
        addChild(bar);
    }
    if (!layout_.popup.isEmpty()) {
        std::vector<std::string> entries = request_.popup;
        if (entries.empty())
            for (const dialogs::TypeFilter& filter : request_.filters)
                entries.push_back(filter.description);
        auto* menu = new UMenu("Types");
        // The item's number is its index, so the pop-up's value can serve directly as an index
        // into the filters.
        for (size_t i = 0; i < entries.size(); ++i)
            menu->addItem(shown(entries[i]).c_str(), int32_t(i));
        popup_ = new UOptionMenu(layout_.popup, kLabelledLine, menu, tr("Types"), layout_.popup.getWidth() - kLabelWidth,
                                 false);
        menu->release();
        popup_->setOwner(this, kPopupTag);
        popup_->setSizeMode(int16_t(kAttachLeft | kAttachRight | kAttachBottom));
        // A client names its own starting entry; otherwise it is the request's filter, with a
        // negative index taken as 0.
        filter_ = request_.client ? request_.popupEntry : std::max(0, request_.filterIndex);
        // Without quiet_, update() would take this first value for the user's choice, report it
        // and list a folder before folder_ is set.
        quiet_ = true;
        popup_->getValue()->setValue(filter_);
        quiet_ = false;
        addChild(popup_);
    }
    addOkCancelButtons();
    if (isFolderMode(request_.mode)) {
        // Bottom left, beside the buttons' row.
        const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
        const int32_t b = scheme.getMetric(SchemeMetric::kButtonHeight);
        const int32_t w = scheme.getMetric(SchemeMetric::kButtonWidth);
        // In the same row as OK and Cancel and one and a half button widths wide: 105 for a width
        // of 70.
        newFolder_ = pushButton(scheme, URect(m, layout_.height - m - b, m + w + w / 2, layout_.height - m),
                                tr("New Folder"), this, kNewFolderTag);
        newFolder_->setSizeMode(int16_t(kAttachLeft | kAttachBottom));
        addChild(newFolder_);
    }
    // The initial size is also the smallest, so the controls cannot be squeezed below the layout
    // worked out for them.
    setSizeLimits(URect(layout_.width, layout_.height, 10000, 10000));
    folder_ = request_.startFolder;
    if (folder_.empty()) {
        const char* home = std::getenv("HOME");
        folder_ = home && *home ? home : "/";
    }
    // Comes last because it uses the list, the path field and filter_. A client is already asked
    // showItem here, before runDialog sends it the customise event.
    listFolder();
}

UFileDialog::~UFileDialog()
{
    // runDialog normally releases the added window and sets this to null; this covers a dialog
    // destroyed with it still in place.
    if (added_)
        added_->release();
}

UFileDialog* UFileDialog::getRunning() { return gRunning; }

// Decides which entries get into the list. The tests go by rank: folder modes show folders and
// nothing else, without asking the client; then a client decides alone and the filters are not
// used; without one, folders pass so that the user can go through them.
bool UFileDialog::shows(const dialogs::FolderEntry& entry) const
{
    if (isFolderMode(request_.mode))
        return entry.folder;
    if (request_.client)
        return request_.client->showItem(dialogs::childPath(folder_, entry.name), entry.folder);
    if (entry.folder || request_.filters.empty())
        return true;
    // A filter number beyond the end takes the last one: 5 with three filters gives 2. The filters
    // are known not to be empty here, so the upper bound is at least 0.
    const size_t index = size_t(std::clamp<int32_t>(filter_, 0, int32_t(request_.filters.size()) - 1));
    const dialogs::TypeFilter& filter = request_.filters[index];
    if (filter.extensions.empty())
        return true;
    return std::any_of(filter.extensions.begin(), filter.extensions.end(),
                       [&](const std::string& ext) { return endsWithFolded(entry.name, ext); });
}

// Reads folder_ afresh, which also drops the selection. If it cannot be read, folder_ stays and
// the list shows the reason, so the user can still go up or type another path.
void UFileDialog::listFolder()
{
    std::vector<dialogs::FolderEntry> entries;
    std::string error;
    if (!dialogs::listFolder(folder_, entries, error)) {
        list_->setError(std::string(tr("The folder cannot be read: ")) + shown(error));
    } else {
        std::vector<dialogs::FolderEntry> kept;
        kept.reserve(entries.size());
        for (dialogs::FolderEntry& entry : entries)
            if (shows(entry))
                kept.push_back(std::move(entry));
        list_->setEntries(std::move(kept));
    }
    // quiet_ keeps the new text from coming back through update() as a path typed by the user.
    quiet_ = true;
    path_->setText(shown(folder_).c_str());
    quiet_ = false;
}

void UFileDialog::report(dialogs::DialogEventKind kind, const std::string& path, bool folder, int32_t choice)
{
    if (!request_.client)
        return;
    dialogs::DialogEvent event;
    event.kind = kind;
    event.path = path;
    event.folder = folder;
    event.choice = choice;
    // The area is in the dialog's coordinates; without an added view the event's own default
    // stays.
    if (!layout_.area.isEmpty())
        event.area = {layout_.area.left, layout_.area.top, layout_.area.right, layout_.area.bottom};
    request_.client->handleEvent(*this, event);
}

void UFileDialog::showFolder(const std::string& folder)
{
    // An empty path stands for the root. The list is refilled before the client hears of the new
    // location.
    folder_ = folder.empty() ? "/" : folder;
    listFolder();
    report(dialogs::DialogEventKind::newLocation, folder_, true);
}

void UFileDialog::pathTyped()
{
    CmStr text;
    path_->getText(text);
    std::string typed = fromApplication(text.text());
    // Slashes at the end are cut so that the text compares with folder_: "/tmp//" becomes "/tmp",
    // while a lone "/" is kept.
    while (typed.size() > 1 && typed.back() == '/')
        typed.pop_back();
    struct stat info;
    // The edit may end without a change, as when the focus moves on; that must neither list the
    // folder again nor report a new location.
    if (typed == folder_)
        return;
    // The path must be absolute. stat follows links, so a link to a folder is accepted.
    if (!typed.empty() && typed[0] == '/' && ::stat(typed.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        showFolder(typed);
        return;
    }
    dialogs::AlertRequest alert;
    alert.message = std::string(tr("There is no folder ")) + text.text() + ".";
    alert.buttons = {tr("OK")};
    dialogs::alertBackend().run(alert);
    listFolder(); // the field shows the folder again
}

void UFileDialog::makeFolder()
{
    dialogs::TextPromptRequest prompt;
    prompt.title = tr("New Folder");
    prompt.label = tr("Name");
    prompt.defaultText = tr("untitled folder");
    const dialogs::TextPromptAnswer typed = dialogs::textPromptBackend().run(prompt);
    // A cancelled prompt or an empty name makes nothing and shows no alert.
    if (!typed.confirmed || typed.text.empty())
        return;
    const std::string name = fromApplication(typed.text.c_str());
    std::string refusal;
    // Checked before mkdir, because with such a name the path could lead out of the folder shown.
    // A name already taken is refused by mkdir itself, and its error text is shown.
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        refusal = std::string(tr("A name cannot contain \"/\" or be \".\" or \"..\"."));
    else if (::mkdir(dialogs::childPath(folder_, name).c_str(), 0777) != 0)
        refusal = std::string(tr("The folder could not be made: ")) + std::strerror(errno);
    if (!refusal.empty()) {
        dialogs::AlertRequest alert;
        alert.message = refusal;
        alert.buttons = {tr("OK")};
        dialogs::alertBackend().run(alert);
        return;
    }
    listFolder();
    // The new folder's place in the list is not known, so it is looked up by name. select() and
    // not userSelect() is used, so the client gets no selection event for it.
    const std::vector<dialogs::FolderEntry>& entries = list_->getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].folder && entries[i].name == name)
            list_->select(int32_t(i));
}

void UFileDialog::entrySelected()
{
    const std::vector<int32_t>& selection = list_->getSelection();
    // The client hears of single selections; an empty or multiple one is not reported.
    if (selection.size() != 1)
        return;
    const dialogs::FolderEntry& entry = list_->getEntries()[size_t(selection.front())];
    // Selecting a folder leaves the name typed so far alone.
    if (name_ && !entry.folder) {
        // A name taken from the list is proposed as the selector proposes names.
        std::string name = entry.name;
        const size_t dot = name.rfind('.');
        // Only the last extension goes: "report.final.txt" becomes "report.final". A dot at the
        // start does not count, so ".profile" stays whole.
        if (request_.hideExtension && dot != std::string::npos && dot > 0)
            name.erase(dot);
        name_->setText(shown(name).c_str());
    }
    report(dialogs::DialogEventKind::selectEntry, dialogs::childPath(folder_, entry.name), entry.folder);
}

void UFileDialog::entryOpened(int32_t index)
{
    const dialogs::FolderEntry& entry = list_->getEntries()[size_t(index)];
    // The path is built before showFolder runs; listing the new folder replaces the entries and
    // with them the one referred to here.
    if (entry.folder)
        showFolder(dialogs::childPath(folder_, entry.name));
    else
        confirm();
}

// Builds the answer for OK, a double click on a file and, where it gets this far, Return. Each
// early return leaves the dialog open with its state unchanged, apart from the one that goes into
// a folder.
void UFileDialog::confirm()
{
    dialogs::DialogAnswer answer;
    const std::vector<int32_t>& selection = list_->getSelection();
    const auto& entries = list_->getEntries();
    if (name_) {
        CmStr text;
        name_->getText(text);
        const std::string name = fromApplication(text.text());
        if (name.empty())
            return;
        if (name.find('/') != std::string::npos || name == "." || name == "..") {
            dialogs::AlertRequest alert;
            alert.message = std::string(tr("A name cannot contain \"/\" or be \".\" or \"..\"."));
            alert.buttons = {tr("OK")};
            dialogs::alertBackend().run(alert);
            return;
        }
        answer.paths.push_back(dialogs::childPath(folder_, name));
        // With a client no question is asked here. Names already there include links that lead
        // nowhere.
        if (!request_.client && exists(answer.paths.back())) {
            // No one else asks before the file is replaced.
            dialogs::AlertRequest alert;
            alert.kind = dialogs::AlertKind::caution;
            alert.message = std::string(tr("Do you want to replace ")) + text.text() + "?";
            alert.buttons = {tr("Replace"), tr("Cancel")};
            // Buttons count from 1 in their order, so 1 is Replace; any other result goes back to
            // the dialog.
            if (dialogs::alertBackend().run(alert).button != 1)
                return;
        }
    } else if (isFolderMode(request_.mode)) {
        // A single selected folder is the answer; with none selected it is the folder being shown.
        if (selection.size() == 1 && entries[size_t(selection.front())].folder)
            answer.paths.push_back(dialogs::childPath(folder_, entries[size_t(selection.front())].name));
        else
            answer.paths.push_back(folder_);
    } else {
        // OK on a single folder goes into it instead of answering.
        if (selection.size() == 1 && entries[size_t(selection.front())].folder) {
            entryOpened(selection.front());
            return;
        }
        // In a mixed selection the folders are skipped: one folder and two files give two paths.
        // If no path is left, the dialog stays open.
        for (int32_t index : selection)
            if (!entries[size_t(index)].folder)
                answer.paths.push_back(dialogs::childPath(folder_, entries[size_t(index)].name));
        if (answer.paths.empty())
            return;
    }
    if (popup_)
        answer.filterIndex = request_.client ? -1 : filter_;
    finish(std::move(answer), true);
}

void UFileDialog::cancel()
{
    // The client gets the cancel event first and then, through finish, the call with confirmed
    // false.
    report(dialogs::DialogEventKind::cancel);
    finish({}, false);
}

// The one way out for both results; done_ makes a second call do nothing. The client sees the
// answer before it is moved into answer_, and done_ is set before closing.
void UFileDialog::finish(dialogs::DialogAnswer answer, bool confirmed)
{
    if (done_)
        return;
    if (request_.client)
        request_.client->finish(*this, answer, confirmed);
    answer_ = std::move(answer);
    done_ = true;
    // The base class is named because this class's own close() stands for a cancel.
    UModalDialog::close();
}

void UFileDialog::close()
{
    // A close request (Esc, the close box) is a cancel.
    if (!done_)
        cancel();
}

void UFileDialog::update(CmObject* sender, int32_t hint)
{
    // The controls are told apart by the tag of the value that changed. Buttons act on a value
    // other than 0, so their return to 0 sets off nothing.
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (!value) {
        UModalDialog::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kOkTag:
        if (value->getValue() != 0)
            confirm();
        break;
    case kCancelTag:
        if (value->getValue() != 0)
            cancel();
        break;
    case kUpTag:
        if (value->getValue() != 0)
            showFolder(dialogs::parentFolder(folder_));
        break;
    case kPathTag:
        if (!quiet_)
            pathTyped();
        break;
    case kNewFolderTag:
        if (value->getValue() != 0)
            makeFolder();
        break;
    case kPopupTag:
        if (quiet_)
            break;
        // Stored before the folder is listed, as shows() reads it. The client hears of the choice
        // before it is asked about the entries again.
        filter_ = value->getValue();
        report(dialogs::DialogEventKind::popupChoice, {}, false, filter_);
        listFolder();
        break;
    default:
        UModalDialog::update(sender, hint);
        break;
    }
}

// Passes a message to the added view: -1 means there is none, 1 that it took the message, 0 that
// it did not. Updates are held back while it is handled.
int32_t UFileDialog::notify(const char* type, const char* attribute, CmObject* object, const std::string&)
{
    if (!added_)
        return -1;
    auto* message = new FMessage("FileSelector");
    message->setObject("Type", new CmString(type), 1);
    if (attribute && object)
        message->setObject(attribute, object, 0);
    added_->setUpdateDeferred(true);
    const bool taken = added_->handleMessage(message);
    added_->setUpdateDeferred(false);
    message->release();
    return taken ? 1 : 0;
}

void UFileDialog::selectPopupEntry(int32_t entry)
{
    if (!popup_)
        return;
    // quiet_ makes update() ignore the change, so there is neither a popupChoice event nor a new
    // listing.
    quiet_ = true;
    popup_->getValue()->setValue(entry);
    quiet_ = false;
}

void UFileDialog::makeAddedWindow()
{
    auto* view = dynamic_cast<UView*>(request_.addedView);
    // Does nothing on a second call or when the request's object is not a view.
    if (added_ || !view)
        return;
    // The proposed area has no width yet: it takes the view's size.
    URect area(layout_.area.left, layout_.area.top, layout_.area.left - 1, layout_.area.top);
    if (area.right < area.left) {
        area.right = area.left + view->getWidth();
        area.bottom = area.top + view->getHeight();
    }
    // Taken out of its present parent before it becomes a child of the added window.
    if (view->getParent())
        view->getParent()->removeChild(view);
    // The frame starts at (0, 0) because the UAddedWindow constructor moves it by the area's
    // corner; a position left from the old parent would be added to that.
    view->setFrame(URect(0, 0, view->getWidth(), view->getHeight()), false);
    added_ = new UAddedWindow(view, UPoint(area.left, area.top), this);
    added_->show();
}

void UFileDialog::onResized(const URect& oldBounds)
{
    UModalDialog::onResized(oldBounds);
    // Only the height matters: the strip lies below the list, which takes up the growth. From 400
    // to 450 the area moves down by 50.
    const int32_t dy = getHeight() - oldBounds.getHeight();
    if (layout_.area.isEmpty() || dy == 0)
        return;
    layout_.area.offset(0, dy);
    // Sent after the area was moved, since the event carries its rectangle.
    report(dialogs::DialogEventKind::adjustArea);
    if (added_) {
        // The server window has a new port after a change of size, so the added window needs it
        // before it is laid out again.
        if (getWindowRef())
            added_->setPort(&static_cast<ui::Window*>(getWindowRef())->port());
        added_->updateFrame();
        added_->updateBounds();
        added_->adjustArea(layout_.area);
    }
    invalidateAll();
}

void UFileDialog::drawContent(const URect& area)
{
    // The dialog paints first and the added view over it, limited to the part of the strip inside
    // the area to be drawn.
    UModalDialog::drawContent(area);
    if (added_) {
        URect part = layout_.area;
        part.intersect(area);
        added_->drawArea(part);
    }
}

bool UFileDialog::onMouseDown(const UPoint& where)
{
    if (added_ && layout_.area.pointInside(where)) {
        // Frame and bounds are brought up to date before the click is passed on; the point needs
        // no conversion, as both windows use the same coordinates.
        added_->updateFrame();
        added_->updateBounds();
        if (UController* controller = UController::getController())
            controller->resetDoubleClick();
        // The window's own click handling pauses mouse-over tracking around the click.
        added_->onMouseDown(where);
        return true;
    }
    return UModalDialog::onMouseDown(where);
}

bool UFileDialog::onMouseUp(const UPoint& where)
{
    if (added_ && layout_.area.pointInside(where))
        return added_->onMouseUp(where);
    return UModalDialog::onMouseUp(where);
}

bool UFileDialog::onKeyDown(const UKeyCode& key)
{
    // Backspace or Command-Up in the list goes to the parent folder.
    UController* controller = UController::getController();
    const bool inList = controller && controller->getFocusView() == list_;
    // Command-Up works wherever the focus is, but Backspace needs the list to have it, because in
    // the text fields it deletes.
    if ((key.virtualKey == UKeyCode::kUp && (key.modifiers & UKeyCode::kCommand)) ||
        (inList && key.virtualKey == UKeyCode::kBack)) {
        showFolder(dialogs::parentFolder(folder_));
        return true;
    }
    return UModalDialog::onKeyDown(key);
}

// Runs the dialog to its end and returns the answer, which stays empty after a cancel. The
// customise event comes before the added window is made and the start event after it. With a
// parent the dialog runs as a sheet in a loop of its own, otherwise through runModal; without a
// controller neither loop runs.
dialogs::DialogAnswer UFileDialog::runDialog(UWindow* parent)
{
    UController* controller = UController::getController();
    outer_ = gRunning;
    gRunning = this;
    report(dialogs::DialogEventKind::customise);
    makeAddedWindow();
    report(dialogs::DialogEventKind::start);
    if (controller && parent) {
        sheet_ = parent;
        parent->setSheet(this);
        setStyle(getStyle() & ~kStyleKeepPosition);
        // Below the parent's title bar, centred on it.
        const URect p = parent->getFrame();
        // For a parent at 100 that is 800 wide and a dialog of 500, the left edge is 100 + 300 / 2
        // = 250.
        setPosition(UPoint(p.left + (p.getWidth() - getWidth()) / 2, p.top));
        controller->addDialogWindow(this);
        show();
        controller->setFocusView(name_ ? static_cast<UView*>(name_) : list_);
        while (!done_ && controller->runOnce()) {
        }
        // The loop also ends when the controller stops; the client must then still get its finish
        // call, with nothing confirmed.
        if (!done_)
            finish({}, false);
        parent->setSheet(nullptr);
        hide();
        controller->removeWindow(this);
    } else if (controller) {
        setFocusView(name_ ? static_cast<UView*>(name_) : list_);
        runModal();
    }
    // Released here and not left to the destructor, so that the added view can go back to its
    // owner before the caller has the answer.
    if (added_) {
        added_->release();
        added_ = nullptr;
    }
    gRunning = outer_;
    return answer_;
}

// --- The service backend -----------------------------------------------------------------

dialogs::DialogAnswer ToolkitFileDialogs::run(const dialogs::DialogRequest& request)
{
    // Without a controller no events can be served, so the answer is empty at once.
    UController* controller = UController::getController();
    if (!controller)
        return {};
    controller->deactivatePopupWindows();
    // A parent with a server window and without the frameless bit takes the dialog as
    // its sheet; any other parent is forgotten.
    auto* parent = dynamic_cast<UWindow*>(request.parentWindow);
    if (parent && (!parent->getWindowRef() || (parent->getStyle() & UFileDialog::kNoSheetStyle)))
        parent = nullptr;
    // Inside a modal loop only the modal dialog takes clicks, so a sheet would be out of
    // reach: the dialog is application-modal then.
    if (controller->isModalLoopRunning() || controller->getModalSessionDialog())
        parent = nullptr;
    auto* dialog = new UFileDialog(request);
    // The former idle setting is kept and put back after the dialog, whatever it was.
    const bool idle = controller->blockIdle(false);
    // The answer is a copy of its own, so it outlasts the dialog released below.
    dialogs::DialogAnswer answer = dialog->runDialog(parent);
    controller->blockIdle(idle);
    dialog->release();
    return answer;
}

void installToolkitFileDialogs()
{
    // Static because the service is given its address. The variable does not hide the namespace of
    // the same name in the next line: before "::" only namespaces and types are looked up.
    static ToolkitFileDialogs dialogs;
    dialogs::setBackend(&dialogs);
}

void registerFileDialogClasses()
{
    // Each class is registered with its base's record and a function that makes a default
    // instance.
    registerClass<UAddedWindow>(UWindow::classRecord(), &createDefaultInstance<UAddedWindow>);
    registerClass<UFileEntryList>(UView::classRecord(), &createDefaultInstance<UFileEntryList>);
    registerClass<UFileDialog>(UModalDialog::classRecord(), &createDefaultInstance<UFileDialog>);
    // Hands over afterFileDialog as a hook, since it is local to this file and cannot be called by
    // name from outside.
    UFileSelector::setAfterDialogHook(&afterFileDialog);
    // The dialogs' place goes into each program's own settings.
    static FInitializer location(&storeDefaultLocation, "UFileSelector", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
