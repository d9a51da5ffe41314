#include "project/app/PApplication.h"

namespace lumetra {

bool PApplication::handleMessage(FMessage* message) { return GApplication::handleMessage(message); }

} // namespace lumetra
