#include "editors/midi/PMidiEditTools.h"

#include <cstring>

#include "foundation/object/FClass.h"

namespace lumetra {

bool drawsInLanes(const GTool* tool)
{
    if (!tool)
        return false;
    const char* name = tool->getClassName();
    if (std::strcmp(name, "GDrawTool") == 0 || std::strcmp(name, "PStrokeTool") == 0)
        return true;
    if (auto* curve = dynamic_cast<const PCurveTool*>(tool))
        return curve->getMode() == 0 || curve->getMode() == 1;
    return false;
}

void registerMidiEditToolClasses()
{
    registerClass<PStrokeTool>(GTool::classRecord(), &createDefaultInstance<PStrokeTool>);
    registerClass<PCurveTool>(GTool::classRecord(), &createDefaultInstance<PCurveTool>);
    registerClass<PTimeCurveTool>(PCurveTool::classRecord(), &createDefaultInstance<PTimeCurveTool>);
}

} // namespace lumetra
