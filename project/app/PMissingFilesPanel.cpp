#include "project/app/PMissingFilesPanel.h"

namespace lumetra {

void installAppPoolHooks(bool) {}

} // namespace lumetra
