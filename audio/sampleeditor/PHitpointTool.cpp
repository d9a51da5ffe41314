/*
 * Keeps one integer mode, set by a configuration message and read back whenever a cursor is asked
 * for; messages of other kinds go to the base tool.
 */
#include "audio/sampleeditor/PHitpointTool.h"

#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

bool PHitpointTool::handleMessage(FMessage* message)
{
    if (message && message->is("ToolConfigure")) {
        CmObject* tool = message->getObject("Tool");
        // Class names are compared as text. A message without a tool, or for another kind, ends
        // here: the mode stays as it was and the base class doesn't see it.
        if (!tool || std::strcmp(tool->getClassName(), getClassName()) != 0)
            return false;
        mode_ = message->getInt("OptionTag");
        return true;
    }
    return GTool::handleMessage(message);
}

UCursor* PHitpointTool::getCursor(const UPoint&)
{
    switch (mode_) {
    case kDisable:
        return UCursor::getThemeCursor(kDisableCursor);
    case kLock:
        return UCursor::getCursor(kLockCursorResource, nullptr);
    case kMove:
        return UCursor::getThemeCursor(kMoveCursor);
    default:
        return nullptr;
    }
}

const char* PHitpointTool::getTitle() const { return UTranslator::instance().translate("Hitpoint Edit"); }

void registerHitpointToolClasses()
{
    registerClass<PHitpointTool>(GTool::classRecord(), &createDefaultInstance<PHitpointTool>);
}

} // namespace lumetra
