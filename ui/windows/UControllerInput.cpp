// Input, timing and folder services of the controller.

#include <cstring>
#include <string>

#include "foundation/object/FApplicationHost.h"
#include "persistence/files/FNFileSystem.h"
#include "platform/fsmeta/FsMeta.h"
#include "platform/ui/Toolbox.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// Answers the controller's questions about keys, buttons, mouse position, time and system folders.
// With a window server the answers come from the live state of the platform; without one, from the
// last values the controller stored. isDoubleClick and waitForDrag poll that state and measure
// from the position dispatchEvent saved for the last press. processUpdates is the pass that such
// waiting loops use to keep idle work and redrawing going. findFolders sets up the program's
// folders through a finder that can be replaced.
int32_t gToolTipDelay = 600;

// The array type takes only literals of exactly four characters; any other length does not
// compile.
constexpr uint32_t code(const char (&s)[5]) { return ui::fourCharCode(s); }

std::string defaultFolderFinder(int32_t domain, uint32_t folder)
{
    (void)domain;
    if (folder == code("pref"))
        return fsmeta::configHome();
    if (folder == code("asup") || folder == code("dlib"))
        return fsmeta::dataHome();
    if (folder == code("utmp") || folder == code("temp"))
        return fsmeta::privateTempFolder();
    // An empty string means the folder is not known, and findFolders then tries its next choice.
    return std::string();
}

UController::FolderFinder gFolderFinder = &defaultFolderFinder;

bool haveServer() { return ui::WindowServer::hasInstance(); }

// The click square: from x - 2 up to but excluding x + 2, the same for y.
bool inClickSquare(const UPoint& centre, const UPoint& p)
{
    // Around x = 100 the values 98 to 101 lie inside, and 102 is already outside.
    return p.x >= centre.x - 2 && p.x < centre.x + 2 && p.y >= centre.y - 2 && p.y < centre.y + 2;
}

} // namespace

// --- Keyboard and buttons ---------------------------------------------------------------------

uint32_t UController::getModifiers()
{
    if (!haveServer())
        return lastModifiers_;
    ui::KeyMap keys{};
    ui::GetKeys(keys);
    uint32_t bits = 0;
    if (ui::isKeyDown(keys, ui::kKeyShift))
        bits |= UKeyCode::kShift;
    if (ui::isKeyDown(keys, ui::kKeyOption))
        bits |= UKeyCode::kOption;
    if (ui::isKeyDown(keys, ui::kKeyCommand))
        bits |= UKeyCode::kCommand;
    if (ui::isKeyDown(keys, ui::kKeyControl))
        bits |= UKeyCode::kControl;
    // The live state replaces the bits stored from the last event, so a later call without a
    // server returns this reading.
    lastModifiers_ = bits;
    return bits;
}

void UController::setModifierBits(uint32_t mask, bool on)
{
    lastModifiers_ = on ? (lastModifiers_ | mask) : (lastModifiers_ & ~mask);
}

const char* UController::modifiersToText(uint32_t bits)
{
    // The text is shared by all calls: the returned pointer shows the new text after the next
    // call, so a caller that needs it longer must copy it.
    static std::string* text = new std::string;
    text->clear();
    struct Name {
        uint32_t bit;
        const char* name;
    };
    constexpr Name names[] = {{UKeyCode::kShift, "Shift"},
                              {UKeyCode::kCommand, "Command"},
                              {UKeyCode::kOption, "Option"},
                              {UKeyCode::kControl, "Control"}};
    for (const Name& n : names) {
        if (!(bits & n.bit))
            continue;
        if (!text->empty())
            *text += '+';
        *text += n.name;
    }
    return text->c_str();
}

// Searches for names anywhere in the text, so order and separators do not matter but capitals do.
// "Ctrl" stands for Command and only "Control" for Control: "Ctrl+Shift" gives kCommand and
// kShift.
uint32_t UController::textToModifiers(const char* text)
{
    if (!text)
        return 0;
    uint32_t bits = 0;
    if (std::strstr(text, "Shift"))
        bits |= UKeyCode::kShift;
    if (std::strstr(text, "Alt") || std::strstr(text, "Option"))
        bits |= UKeyCode::kOption;
    if (std::strstr(text, "Ctrl") || std::strstr(text, "Command"))
        bits |= UKeyCode::kCommand;
    if (std::strstr(text, "Meta") || std::strstr(text, "Super") || std::strstr(text, "Control"))
        bits |= UKeyCode::kControl;
    return bits;
}

// Returns 0 for no button, 1 for a plain press and 4 for a control-click.
int32_t UController::getMouseButtons()
{
    if (!haveServer())
        return mouseButtons_;
    if (!ui::Button())
        return 0;
    // A click made with the secondary (right) button stays a control-click while held.
    const bool control = (getModifiers() & UKeyCode::kControl) || clickButton_ == 4;
    return control ? 4 : 1;
}

int32_t UController::stillDown()
{
    if (!haveServer())
        return mouseButtons_;
    if (!ui::StillDown())
        return 0;
    return getMouseButtons();
}

// Waits to see whether a second press follows the last one closely enough in time and place. It
// must be called while the shared record still holds that press, because the time limit counts
// from there.
bool UController::isDoubleClick()
{
    // 1 is a settled single click and 2 a settled double-click; the kept answer spares later calls
    // for the same press the wait.
    if (doubleClick_ == 1 || doubleClick_ == 2)
        return doubleClick_ == 2;
    // Assumes a single click from the start, so that every way out of the loop except a matching
    // press leaves that answer.
    doubleClick_ = 1;
    if (!haveServer())
        return false;
    const UPoint centre = mouseDown_;
    const uint32_t deadline = getEventRecord().when + ui::GetDblTime();
    for (;;) {
        // Polling the button lets the platform's time and input move on.
        ui::Button();
        // A second press already waiting counts by when and where it was made, not by when
        // this pass looks: a busy program must not split a double-click into two clicks.
        ui::EventRecord event;
        if (ui::EventAvail(ui::mDownMask, &event)) {
            // The limit itself is excluded: for a press at tick 1000 and a double-click time of
            // 30, a second press at 1029 counts and one at 1030 does not.
            if (int32_t(event.when - deadline) < 0 && inClickSquare(centre, UPoint(event.where.h, event.where.v))) {
                // EventAvail only looked at the press. It is removed only when it completes a
                // double-click; otherwise it stays queued and is dispatched as a click of its own.
                ui::GetNextEvent(ui::mDownMask, &event);
                doubleClick_ = 2;
            }
            break;
        }
        if (int32_t(ui::TickCount() - deadline) >= 0)
            break;
        UPoint where;
        getMousePosition(where);
        if (!inClickSquare(centre, where))
            break;
    }
    return doubleClick_ == 2;
}

// Tells a drag from a click: true once the mouse has left the click square and the drag delay has
// passed, false if the button is released first.
bool UController::waitForDrag()
{
    if (!haveServer())
        return false;
    const UPoint centre = mouseDown_;
    const int32_t start = getMilliseconds();
    bool moved = false;
    for (;;) {
        if (stillDown() == 0)
            return false;
        // Keeps windows drawn during the wait and paces the loop. It may overwrite the shared
        // event record.
        processUpdates();
        if (!moved) {
            UPoint where;
            getMousePosition(where);
            if (!inClickSquare(centre, where)) {
                if (dragDelay_ < 1)
                    return true;
                moved = true;
            }
        }
        // The delay counts from the start of the call, not from the movement. With a delay of 200
        // and the square left after 50 ms, the drag begins once more than 200 ms have passed, even
        // if the mouse has returned.
        if (moved && getMilliseconds() - start > dragDelay_)
            return true;
    }
}

bool UController::isUserCancel() { return haveServer() && ui::CheckEventQueueForUserCancel(); }

void UController::setToolTipDelay(int32_t ms) { gToolTipDelay = ms; }

int32_t UController::getToolTipDelay() { return gToolTipDelay; }

// --- Mouse position ---------------------------------------------------------------------------

void UController::getMousePosition(UPoint& where)
{
    if (haveServer()) {
        ui::Point p{};
        ui::GetMouse(&p);
        mouse_ = UPoint(p.h, p.v);
    }
    where = mouse_;
}

void UController::moveCursorTo(const UPoint& where)
{
    if (haveServer())
        ui::server().moveCursorTo(raster::pt(where.x, where.y));
    // Stored in either case, so without a server getMousePosition returns the place set here.
    mouse_ = where;
}

// --- Time -------------------------------------------------------------------------------------

int32_t UController::getMilliseconds() { return ui::getMilliseconds(); }

void UController::delayMilliseconds(int32_t ms)
{
    const uint32_t ticks = ui::millisecondsToTicks(ms);
    // Skipped for times that convert to no whole tick, so very short delays may return at once.
    if (ticks > 0)
        ui::Delay(ticks);
}

void UController::waitUntil(int32_t ms)
{
    // The argument is a moment on the getMilliseconds scale, not a duration; one already past
    // gives no wait.
    const int32_t ahead = ms - getMilliseconds();
    if (ahead >= 1)
        delayMilliseconds(ahead);
}

bool UController::processUpdates()
{
    // Spaces passes 10 ms apart, counted from when the previous one was called: after a call at
    // 1000, one at 1004 waits until about 1010.
    const int32_t target = lastUpdatePass_ + 10;
    lastUpdatePass_ = getMilliseconds();
    waitUntil(target);
    ++updates_;
    idle();
    if (haveServer()) {
        ui::EventRecord event;
        // Takes only update events, and one at most per pass, so clicks and keys stay queued for
        // the main loop.
        if (ui::GetNextEvent(ui::updateMask, &event)) {
            getEventRecord() = event;
            dispatchEvent();
        }
    }
    return true;
}

// --- Folders ----------------------------------------------------------------------------------

void UController::setFolderFinder(FolderFinder finder) { gFolderFinder = finder ? finder : &defaultFolderFinder; }

std::string UController::findFolder(int32_t domain, uint32_t folder) { return gFolderFinder(domain, folder); }

void UController::findFolders()
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    const char* name = FApplicationHost::getFolderName();
    auto descendName = [name](FNPath& path) {
        // Without a program name the path stays at the system's folder itself.
        if (*name)
            path.descend(name, kPathFolder);
    };

    // The user support folder; the platform's support folder is itself the program's
    // data folder, so no maker's folder lies between it and the program's.
    support_ = FNPath(kPathFolder);
    std::string found = findFolder(kUserDomain, code("asup"));
    if (!found.empty()) {
        support_ = FNPath(found.c_str(), kPathFolder);
        descendName(support_);
    } else if (!(found = findFolder(kUserDomain, code("dlib"))).empty()) {
        // The fallback starts at the library folder, so the support folder's own level has to be
        // added before the program's, and the result is created. The first choice above is used
        // without being created here.
        support_ = FNPath(found.c_str(), kPathFolder);
        support_.descend("Application Support", kPathFolder);
        descendName(support_);
        files.createFolder(&support_);
    }

    temporary_ = FNPath(kPathFolder);
    found = findFolder(kUserDomain, code("utmp"));
    // The user's own temporary folder is preferred to the machine's. If neither is found, the path
    // keeps its empty start value.
    if (found.empty())
        found = findFolder(kLocalDomain, code("temp"));
    if (!found.empty())
        temporary_ = FNPath(found.c_str(), kPathFolder);

    preferences_ = FNPath(kPathFolder);
    found = findFolder(kUserDomain, code("pref"));
    if (!found.empty()) {
        preferences_ = FNPath(found.c_str(), kPathFolder);
        descendName(preferences_);
        // Created only when missing, and only if the finder knew a preferences folder; otherwise
        // the path stays empty.
        if (!files.folderExists(&preferences_))
            files.createFolder(&preferences_);
    }
}

} // namespace lumetra
