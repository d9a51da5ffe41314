#include "foundation/object/FApplicationHost.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FInitializer.h"

namespace lumetra {

bool FApplicationHost::start()
{
    if (started_)
        return false;
    started_ = true;
    if (!initialize()) {
        hideSplash();
        FInitializer::dropAll();
        return false;
    }
    if (!FInitializer::runAll()) {
        hideSplash();
        return false;
    }
    return true;
}

void FApplicationHost::runOnce()
{
    dispatchEvent();
    FDependencies::getTable().flushDeferred(nullptr);
    serveIdleTasks();
}

void FApplicationHost::end()
{
    if (ended_)
        return;
    ended_ = true;
    FTerminator::runAll();
}

} // namespace lumetra
