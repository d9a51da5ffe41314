/*
 * Creates the shared run record on first use and puts its fields back to their initial values for
 * tests. The record is never deleted, so code that runs at program exit can still reach it.
 */
#include "audio/processing/PAudioRunState.h"

namespace lumetra {

PAudioRunState& PAudioRunState::instance()
{
    static PAudioRunState* state = new PAudioRunState();
    return *state;
}

void PAudioRunState::resetForTesting()
{
    PAudioRunState& state = instance();
    state.restart = false;
    state.cancel = false;
    state.previewing = false;
    state.progressActive = false;
    state.externalProgress = nullptr;
    state.progressHolders = 0;
    state.progressMaximum = 0;
    state.newVersionFlag = nullptr;
}

} // namespace lumetra
