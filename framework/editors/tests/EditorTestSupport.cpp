/*
 * Gives editor tests a viewer that records what tools and manipulators ask of it, and a fixture
 * that opens this viewer in a window with a manipulator hook and the base tool. Hit tests and
 * rectangles are answered from a list of objects the viewer owns. Steps, hits, snaps and performed
 * actions are written as text lines to the fixture's log, and lines() picks them out by prefix.
 * Changing the wording of a note therefore changes what tests can match.
 */
#include "framework/editors/tests/EditorTestSupport.h"

#include <sstream>

#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommandManager.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UCursor.h"

namespace lumetra::testing {

std::string describe(const UPoint& p)
{
    std::ostringstream out;
    out << p.x << "," << p.y;
    return out.str();
}

// The objects are deleted outright, so a pointer from addObject is good only while the viewer
// lives.
StubViewer::~StubViewer()
{
    for (StubObject* object : objects)
        delete object;
}

// The list holds pointers, so earlier results stay valid when it grows.
StubObject* StubViewer::addObject(const char* name, const URect& rect)
{
    objects.push_back(new StubObject(name, rect));
    return objects.back();
}

// An object must lie wholly inside the rectangle to be collected. The list is added to, not
// cleared first.
bool StubViewer::collectObjectsInRect(const URect& rect, CmContainer& list)
{
    bool any = false;
    for (StubObject* object : objects)
        if (rect.contains(object->rect)) {
            list.add(object);
            any = true;
        }
    return any;
}

// Where objects overlap, the one added first answers.
CmObject* StubViewer::getObjectAt(const UPoint& where)
{
    for (StubObject* object : objects)
        if (where.isInside(object->rect))
            return object;
    return nullptr;
}

// Looks the object up by address before using it, so null or a foreign object just gives false and
// leaves the rectangle alone.
bool StubViewer::getObjectRect(CmObject* object, URect& rect)
{
    for (StubObject* known : objects)
        if (known == object) {
            rect = known->rect;
            return true;
        }
    return false;
}

// The first selected object overwrites the caller's rectangle and the later ones widen it, so old
// contents never count. With a null selection, or none of these objects in it, the rectangle is
// untouched.
bool StubViewer::getSelectionRect(GSelection* selection, URect& rect)
{
    bool any = false;
    for (StubObject* object : objects)
        if (selection && selection->contains(object)) {
            if (!any)
                rect = object->rect;
            else
                rect.join(object->rect);
            any = true;
        }
    return any;
}

void StubViewer::manipulate(GManipulator* manipulator, const UPoint& point)
{
    note("manipulate " + std::to_string(manipulator->getState()) + " " + describe(point));
}

// The note is written before the callback, so lines logged by onStep follow the step that caused
// them.
void StubViewer::onManipulation(GManipulator* manipulator, const UPoint& point)
{
    note("step " + std::to_string(manipulator->getState()) + " " + describe(point));
    if (onStep)
        onStep(manipulator, point);
}

void StubViewer::objectHit(CmObject* object)
{
    // The cast is unchecked: a non-null object must be a StubObject. Null is logged as "hit none".
    auto* stub = static_cast<StubObject*>(object);
    note("hit " + (stub ? stub->name : std::string("none")));
}

// Logs the point as it came, before rounding, with the state in front when a manipulator asks.
// With a grid of 10, 14 becomes 10 and 15 becomes 20. A grid of 0 leaves the point as it is, yet
// the answer is still true.
bool StubViewer::snapPoint(UPoint& point, CmObject* source)
{
    std::string state;
    if (source && source->isA("GManipulator"))
        state = std::to_string(static_cast<GManipulator*>(source)->getState()) + " ";
    note("snap " + state + describe(point));
    if (grid > 0) {
        point.x = (point.x + grid / 2) / grid * grid;
        point.y = (point.y + grid / 2) / grid * grid;
    }
    return true;
}

bool StubViewer::handleMessage(FMessage* message)
{
    // Only a perform message that carries a GAction is recorded; anything else, such as the
    // enabling question, goes to the base viewer.
    CmObject* object = message ? message->getObject("Action") : nullptr;
    if (!message || !message->isID(kActionPerform) || !object || !object->isA("GAction"))
        return GViewer::handleMessage(message);
    auto* action = static_cast<GAction*>(object);
    ReceivedAction received;
    received.category = action->getCategory().text() ? action->getCategory().text() : "";
    received.name = action->getName().text() ? action->getName().text() : "";
    CmIterator* it = action->getAttributes().newIterator();
    while (CmObject* element = it->next()) {
        auto* attribute = static_cast<GActionAttribute*>(element);
        received.attributes.push_back(attribute->getName().text());
        // Values are sorted by type: rectangles and points are copied, a container leaves only its
        // count, and another object only its pointer, the last one winning. An attribute without
        // an object counts as an integer.
        CmObject* value = attribute->getObject();
        if (value && value->isA("URect"))
            received.rects.push_back(*static_cast<URect*>(value));
        else if (value && value->isA("UPoint"))
            received.points.push_back(*static_cast<UPoint*>(value));
        else if (value && value->isA("CmContainer"))
            received.additional = static_cast<CmContainer*>(value)->getCount();
        else if (value)
            received.object = value;
        else
            received.integers.push_back(attribute->getInt());
    }
    delete it;
    note("action " + received.category + "/" + received.name);
    actions.push_back(received);
    // The action is recorded even when the answer is 0, so a test can refuse it and still inspect
    // it.
    setMessageAnswer(message, actionAnswer);
    return actionAnswer != 0;
}

bool StubViewer::getDropText(const UPoint& position, CmObject*, CmStr& text)
{
    if (dropText.empty())
        return false;
    text = (dropText + " " + describe(position)).c_str();
    return true;
}

// Without a feedback factory the drag is refused; with one, each entry makes new feedback and
// hands it to the drag.
bool StubViewer::onDragEnter(const UPoint&, UDragPack* drag)
{
    if (!dragFeedback)
        return false;
    drag->setFeedback(dragFeedback(drag));
    return true;
}

void StubViewer::draw(const URect& area)
{
    if (logDraws)
        note("draw " + describe(area));
    UDrawPort port(this);
    port.setBrush(UBrush(1));
    URect all;
    getLocalRect(all);
    port.fillRect(all);
    port.setBrush(UBrush(UColor(18)));
    for (StubObject* object : objects)
        port.fillRect(object->rect);
}

std::vector<std::string> StubViewer::lines(const std::string& prefix) const
{
    // rfind starting at 0 can match only at the start of a line, so a prefix occurring later in it
    // does not count.
    std::vector<std::string> out;
    if (log_)
        for (const std::string& line : *log_)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
    return out;
}

EditorTest::EditorTest()
{
    // The modifier pool and command manager are shared between tests, so they are reset before
    // anything is built and again in the destructor.
    GEditModifierPool::resetForTesting();
    GCommandManager::reset();
    window = open<UDocWindow>(URect(40, 60, 440, 360), "editor");
    viewer = new StubViewer(URect(0, 0, 400, 300), &log);
    window->addChild(viewer);
    viewer->setManipulatorHook(&hook);
    // The base tool applies what the viewer leaves.
    viewer->setTool(new GTool());
    run();
}

EditorTest::~EditorTest()
{
    // The hook is a member of the fixture and the viewer only borrows it, so the link is cut
    // before the members go.
    viewer->setManipulatorHook(nullptr);
    // The cursors the tools handed out stay cached otherwise.
    UCursor::releaseAll();
    GEditModifierPool::resetForTesting();
    GCommandManager::reset();
    GApplicationHooks::reset();
}

// The maker stays installed for later presses until another call replaces it.
void EditorTest::runWith(std::function<GManipulator*(GViewer*, const UPoint&)> make)
{
    hook.make = std::move(make);
    run();
}

} // namespace lumetra::testing
