/*
 * Keeps one program-wide list of controllers and offers each of them its own message when a change
 * is announced by name.
 */
#include "score/data/ScoreViews.h"

#include "foundation/messaging/FMessage.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {

std::vector<CmObject*>& views()
{
    // Never deleted, so a controller that leaves while the program exits still finds the list.
    static auto* list = new std::vector<CmObject*>;
    return *list;
}

} // namespace

void ScoreViews::join(CmObject* controller)
{
    if (controller && std::find(views().begin(), views().end(), controller) == views().end())
        views().push_back(controller);
}

void ScoreViews::leave(CmObject* controller) { std::erase(views(), controller); }

int32_t ScoreViews::broadcast(const char* name) { return broadcast(name, nullptr, nullptr); }

int32_t ScoreViews::broadcast(const char* name, const char* attribute, CmObject* object)
{
    // A controller may leave while it handles the message: walk a copy.
    const std::vector<CmObject*> open = views();
    for (CmObject* controller : open) {
        // An earlier handler may have made this controller leave, and it may be gone by now, so
        // only its pointer is compared. One that joins during the walk gets nothing.
        if (std::find(views().begin(), views().end(), controller) == views().end())
            continue;
        auto* message = new FMessage(name);
        if (attribute && object)
            message->setObject(attribute, object, 0);
        offerMessage(controller, message);
        message->release();
    }
    // Counts the copy: with three open and one leaving before its turn, two get the message and
    // the answer is 3.
    return int32_t(open.size());
}

void ScoreViews::resetForTesting() { views().clear(); }

} // namespace lumetra
