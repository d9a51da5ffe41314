#include "ui/windows/UWindowFactory.h"

#include "ui/windows/UWindowManager.h"

namespace lumetra {

UWindowFactory::UWindowFactory() { UWindowManager::registerFactory(this); }

UWindowFactory::UWindowFactory(const UWindowFactory& other) : FShared(other) { UWindowManager::registerFactory(this); }

UWindowFactory::~UWindowFactory() { UWindowManager::unregisterFactory(this); }

} // namespace lumetra
