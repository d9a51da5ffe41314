#pragma once
// Who hears that a project's tempo or signature track changed, when every crossfade of the
// project may have moved. The fades install it at start-up; until then nobody is told.

namespace lumetra {

class MRoot;

using MTimingChangeHook = void (*)(MRoot* root);
void setTimingChangeHook(MTimingChangeHook hook);

} // namespace lumetra
