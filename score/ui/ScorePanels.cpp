/*
 * Opens, finds, closes and reopens the score window's floating panels and keeps a record of each
 * one's place. openPanel builds controller and content, wraps them in a ScorePanel and shows it;
 * show reads the position from the record with the panel's number, and close writes position, size
 * and open state back. The records sit in one owned array in the settings store, which the layout
 * functions save and replace. The reopen flag must be set before the panels close, because close
 * copies it into the record that reopenScorePanels later reads.
 */
#include "score/ui/ScorePanels.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kStatesCapacity = 21;
constexpr int32_t kStatesGrowth = 2;
constexpr int32_t kCloseAfterApplyOption = 0x800;

int16_t& reopenFlag()
{
    static int16_t flag = 0;
    return flag;
}

UWindow* frontScoreWindow()
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr;
    // Exactly the score window, not a kind derived from it.
    return front && std::string(front->getClassName()) == "ScoreWindow" ? front : nullptr;
}

} // namespace

// --- IDString ----------------------------------------------------------------------------------

IDString::IDString(const char* builderClass, int16_t number_) : CmString(builderClass), number(number_) {}

// The field order is the stored format and has to match read: after the text come 20 bytes, made
// of the number (2), four coordinates (16) and the open field (2). The first failed write ends the
// chain and gives false.
bool IDString::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && CmString::write(archive) && stream->writeInt16(number) && stream->writeInt32(size.x) &&
           stream->writeInt32(size.y) && stream->writeInt32(position.x) && stream->writeInt32(position.y) &&
           stream->writeInt16(open);
}

bool IDString::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    IDString read;
    if (!stream || !read.CmString::read(archive) || !stream->readInt16(read.number) || !stream->readInt32(read.size.x) ||
        !stream->readInt32(read.size.y) || !stream->readInt32(read.position.x) || !stream->readInt32(read.position.y) ||
        !stream->readInt16(read.open))
        return false;
    // A record cut short changes nothing.
    getStr() = read.getStr();
    number = read.number;
    size = read.size;
    position = read.position;
    open = read.open;
    return true;
}

// The open field is not written: saveScorePanelStates passes only open records, and loadAttributes
// sets it to 1 again.
bool IDString::saveAttributes(FAttributes& attributes)
{
    return attributes.setCString("Name", text() ? text() : "") && attributes.setInt("Id", number) &&
           attributes.setInt("Size h", size.x) && attributes.setInt("Size v", size.y) && attributes.setInt("Pos h", position.x) &&
           attributes.setInt("Pos v", position.y);
}

bool IDString::loadAttributes(FAttributes& attributes)
{
    // Name and number are read into locals first, so a failure leaves the record as it was.
    CmStr name;
    int16_t id = 0;
    if (!attributes.getString("Name", name) || !attributes.getInt16("Id", id))
        return false;
    getStr() = name;
    number = id;
    // Missing coordinates keep a new record's.
    attributes.getInt32("Size h", size.x);
    attributes.getInt32("Size v", size.y);
    attributes.getInt32("Pos h", position.x);
    attributes.getInt32("Pos v", position.y);
    open = 1;
    return true;
}

// --- The records -------------------------------------------------------------------------------

CmArray& scorePanelStates()
{
    // Always the store's own: loading the settings file replaces the entry.
    auto* states = static_cast<CmArray*>(FDefaultPool::getObject(kScorePanelSection, kScorePanelStateKey, "CmArray", 0));
    if (!states) {
        states = new CmArray(kStatesCapacity, kStatesGrowth);
        states->setOwnershipMode(CmContainer::kModeOwned);
        // The array is handed to the store and then asked for again below, since only the second
        // lookup tells whether the store kept it.
        FDefaultPool::setObject(kScorePanelSection, kScorePanelStateKey, states, 0);
        // Without a section the store released it; a list of our own keeps the program going.
        if (FDefaultPool::getObject(kScorePanelSection, kScorePanelStateKey, "CmArray", 0) != states) {
            // Static, so that records added in one call are still there in the next; they last
            // only as long as the program.
            static CmArray spare(kStatesCapacity, kStatesGrowth);
            spare.setOwnershipMode(CmContainer::kModeOwned);
            return spare;
        }
    }
    // Set on each call because an array that came from the settings file never passed through the
    // branch above.
    states->setOwnershipMode(CmContainer::kModeOwned);
    return *states;
}

// A linear search that skips entries of other classes; with duplicate numbers the first wins. The
// list owns the result, so don't keep the pointer across loadScorePanelStates, which empties the
// list.
IDString* findScorePanelState(int16_t number)
{
    CmArray& states = scorePanelStates();
    for (int32_t i = 0; i < states.getCount(); ++i) {
        CmObject* object = states.at(i);
        if (object && object->isA("IDString") && static_cast<IDString*>(object)->number == number)
            return static_cast<IDString*>(object);
    }
    return nullptr;
}

// Looks only at windows attached to the front score window, so the same number may be open on
// another score window without being found here.
ScorePanel* findOpenScorePanel(int16_t number)
{
    UWindow* front = frontScoreWindow();
    if (!front)
        return nullptr;
    for (UWindow* window : front->getAttachedWindows())
        if (window->isA("ScorePanel") && static_cast<ScorePanel*>(window)->getNumber() == number)
            return static_cast<ScorePanel*>(window);
    return nullptr;
}

bool closeScorePanelAfterApply(int16_t number)
{
    if (!(ScoreSetup::global().options & kCloseAfterApplyOption))
        return false;
    ScorePanel* panel = findOpenScorePanel(number);
    if (!panel)
        return false;
    closeWindowLater(panel);
    return true;
}

namespace {

// Holds the window until the late release, then closes it if it is still on the desktop.
class WindowCloser : public FShared {
public:
    // The reference keeps the pointer valid until the destructor, even if the window is closed in
    // the meantime.
    explicit WindowCloser(UWindow* window) : window_(window) { window_->retain(); }
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;
    // The work is done here so that dropping the closer's last reference, now or on the idle pass,
    // is what closes the window. The desktop is asked first because the window may already have
    // been closed, and the reference is given back in either case.
    ~WindowCloser() override
    {
        if (UDesktop* desktop = UDesktop::getDesktop(); desktop && desktop->containsWindow(window_))
            window_->close();
        window_->release();
    }
    CmObject* clone() const override { return nullptr; }

private:
    UWindow* window_;
};

} // namespace

void closeWindowLater(UWindow* window)
{
    if (!window)
        return;
    // The closer starts with one reference, which is handed to the run loop or, without a
    // controller, dropped at once.
    auto* closer = new WindowCloser(window);
    if (UController* controller = UController::getController())
        controller->releaseLater(closer);
    else
        closer->release();
}

void setScorePanelsReopen(int16_t flag) { reopenFlag() = flag; }

int16_t scorePanelsReopen() { return reopenFlag(); }

void reopenScorePanels(ScoreFrame* context)
{
    // Opening adds no record here (restoreState is off), but take a copy of the numbers'
    // names so that nothing depends on the list staying as it is.
    CmArray& states = scorePanelStates();
    std::vector<std::string> builders;
    for (int32_t i = 0; i < states.getCount(); ++i)
        if (auto* state = dynamic_cast<IDString*>(states.at(i)); state && state->open != 0)
            builders.emplace_back(state->text() ? state->text() : "");
    for (const std::string& name : builders) {
        // The text of a record is its builder's class name, so a builder class must be registered
        // with a creator function for its panel to come back. Names that create no object are
        // skipped.
        CmObject* object = FClassRegistry::getRegistry().createObject(name.c_str());
        if (!object)
            continue;
        // A stored name of any other class makes nothing.
        if (object->isA("CreateScorePanel")) {
            auto* builder = static_cast<CreateScorePanel*>(object);
            // Set before opening, since the builder was made without a frame and its content may
            // need one.
            builder->setContext(context);
            builder->openPanel(false, nullptr);
        }
        // The builder's creation reference ends here, so a panel that needs its builder later has
        // to hold a reference of its own.
        object->release();
    }
}

void saveScorePanelStates(FAttributes& attributes)
{
    CmArray& states = scorePanelStates();
    for (int32_t i = 0; i < states.getCount(); ++i)
        if (auto* state = dynamic_cast<IDString*>(states.at(i)); state && state->open != 0)
            attributes.appendMember(kScorePanelMember, state);
}

void loadScorePanelStates(FAttributes& attributes)
{
    CmArray& states = scorePanelStates();
    // Emptied before reading, so a layout without panel members leaves no records from the
    // previous one.
    states.removeAll();
    attributes.rewind(kScorePanelMember);
    for (;;) {
        // The loop needs a fresh record for each attempt, and the last attempt fails: with two
        // stored members three records are made, two join the list and the third is released.
        auto* state = new IDString();
        if (!attributes.restoreNextMember(kScorePanelMember, state)) {
            state->release();
            break;
        }
        states.add(state);
    }
    attributes.rewind(kScorePanelMember);
}

bool initScorePanelStates()
{
    // Called for its side effect of creating the array in the store when there is none.
    scorePanelStates();
    return true;
}

// --- The builder -------------------------------------------------------------------------------

void CreateScorePanel::attachToPanel(ScorePanel& panel, CmObject* controller) { panel.setController(controller); }

ScorePanel* CreateScorePanel::openPanel(bool restoreState, const UPoint* position)
{
    // A panel belongs to the front score window; without one it would float unowned and a
    // second open could not find it.
    if (!frontScoreWindow())
        return nullptr;
    // An open panel is returned as it is: no content is built, and restoreState and position are
    // ignored.
    if (ScorePanel* open = findOpenScorePanel(number_))
        return open;
    // The controller comes first because the content is built on it.
    CmObject* controller = createController();
    UView* content = createContent(controller);
    if (!content) {
        // No panel owns the controller yet, so it has to be released here.
        if (controller)
            controller->release();
        return nullptr;
    }
    // The frame takes its size from the content: a 300 by 200 view gives the rectangle 100, 100,
    // 400, 300. The constructor also attaches the panel to the front window.
    auto* panel = new ScorePanel(URect(ScorePanel::kFrameAt, ScorePanel::kFrameAt, ScorePanel::kFrameAt + content->getFrame().getWidth(),
                                       ScorePanel::kFrameAt + content->getFrame().getHeight()),
                                 title_.text(), number_, getPanelStyle());
    // The record must exist before show, which moves the panel to the recorded position. A new
    // record without a given position places it at 50, 50, not at the frame's 100, 100. With
    // restoreState off, position is ignored, but an existing record still places the panel.
    if (restoreState) {
        IDString* state = findScorePanelState(number_);
        if (!state) {
            state = new IDString(getClassName(), number_);
            scorePanelStates().add(state);
        }
        if (position)
            state->position = *position;
    }
    panel->setSizeLimits(URect(ScorePanel::kMinSize, ScorePanel::kMinSize, ScorePanel::kMaxSize, ScorePanel::kMaxSize));
    // Replaces the name with title and number that the constructor set.
    if (const char* title = getPanelTitle())
        panel->setName(title);
    panel->addChild(content);
    attachToPanel(*panel, controller);
    panel->show();
    return panel;
}

// --- The panel ---------------------------------------------------------------------------------

ScorePanel::ScorePanel(const URect& frame, const char* title, int16_t number, uint32_t style)
    : UPanel(frame, kPanelStyle | style, title), number_(number)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr)
        front->attachWindow(this);
    // Longer names are cut to 255 characters by snprintf; a null title leaves a space and the
    // number.
    char name[256];
    std::snprintf(name, sizeof name, "%s %d", title ? title : "", int(number));
    setName(name);
}

ScorePanel::~ScorePanel()
{
    // The late release keeps the controller alive through the current call, which may have come
    // from the controller itself.
    if (controller_) {
        if (UController* controller = UController::getController())
            controller->releaseLater(controller_);
        else
            controller_->release();
    }
}

void ScorePanel::setController(CmObject* controller)
{
    // Without this test, setting the same controller again would release it and keep a dangling
    // pointer. The new one is not retained: the caller's reference passes to the panel.
    if (controller_ == controller)
        return;
    if (controller_)
        controller_->release();
    controller_ = controller;
}

bool ScorePanel::show()
{
    // After the window's own show: it applies the location its style keeps in the settings,
    // and the record is what places a score panel.
    const bool shown = UWindow::show();
    // Only the first placement counts, so a panel the user has moved stays put when shown again.
    // Without a record placed_ stays false, and the next show tries again.
    if (!placed_)
        if (IDString* state = findScorePanelState(number_)) {
            setPosition(state->position);
            placed_ = true;
        }
    return shown;
}

void ScorePanel::close()
{
    // Read before UWindow::close, while the panel still has its geometry. With the flag at 0 the
    // panel counts as closed and is not reopened; at 1, while the score window closes, it is
    // marked to come back. A panel without a record saves nothing.
    if (IDString* state = findScorePanelState(number_)) {
        state->position = getPosition();
        state->size = UPoint(getWidth(), getHeight());
        state->open = reopenFlag();
    }
    UWindow::close();
}

void registerScorePanelClasses()
{
    registerClass<IDString>(CmString::classRecord(), &createDefaultInstance<IDString>);
    // No creator function: the class has pure virtual methods, so only its concrete subclasses can
    // be created by name.
    registerClass<CreateScorePanel>(CmObject::classRecord(), nullptr);
    registerClass<ScorePanel>(UPanel::classRecord(), nullptr);
    // The records come back from the settings file.
    FDefaultPool::allowObjectClass("CmArray");
    FDefaultPool::allowObjectClass("IDString");
    // Static, so the start-up hook is made once even if this function runs again.
    static FInitializer start(&initScorePanelStates, "CreateScorePanel");
}

} // namespace lumetra
