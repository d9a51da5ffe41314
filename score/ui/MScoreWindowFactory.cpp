#include "score/ui/MScoreWindowFactory.h"

#include "foundation/object/FClass.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

MScoreWindowFactory::MScoreWindowFactory(const char* name, int32_t flags)
    : MWindowFactory(name), factoryName_(name), factoryFlags_(flags)
{
}

void registerScoreWindowFactory()
{
    static MScoreWindowFactory* factory = nullptr;
    if (!factory) {
        factory = new MScoreWindowFactory(); // constructing one registers it
        return;
    }
    UWindowManager* windows = UWindowManager::getInstance();
    if (!windows->findFactoryById(factory->getFactoryId()))
        windows->addFactory(factory);
}

void registerScoreWindowFactoryClasses()
{
    registerClass<MScoreWindowFactory>(MWindowFactory::classRecord(), nullptr);
}

} // namespace lumetra
