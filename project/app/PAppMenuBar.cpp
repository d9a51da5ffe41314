#include "project/app/PApplication.h"

#include "ui/windows/UMenu.h"

namespace lumetra {

UMenuBar* PApplication::createMenuBar() { return GApplication::createMenuBar(); }

void PApplication::rebuildDevicesMenu() {}

} // namespace lumetra
