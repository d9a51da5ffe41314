#include "midi/io/PMidiDeviceManager.h"

#include <atomic>

#include "foundation/object/FClass.h"
#include "midi/io/PMidiParameterNode.h"
#include "ui/controls/UValue.h"

namespace lumetra {

PMidiMessageDefinition::PMidiMessageDefinition(int32_t tag, const char* name, int32_t minimum, int32_t maximum)
    : tag_(tag), name_(name ? name : ""), minimum_(minimum), maximum_(maximum)
{
}

PMidiParameter::PMidiParameter(int32_t tag, const char* name, PMidiMessageDefinition* definition,
                               PMidiParameterNode* node, int32_t flags)
    : tag_(tag), name_(name ? name : ""), definition_(definition), node_(node), flags_(flags),
      value_(new UIntValue(definition ? definition->getMinimum() : 0, definition ? definition->getMaximum() : 127))
{
    if (definition_)
        definition_->retain();
    value_->setTag(tag);
}

PMidiParameter::~PMidiParameter()
{
    value_->release();
    if (definition_)
        definition_->release();
}

namespace {
std::atomic<PMidiDeviceManager*> gManager{nullptr};
}

PMidiDeviceManager* PMidiDeviceManager::get() { return gManager.load(std::memory_order_acquire); }

void PMidiDeviceManager::install(PMidiDeviceManager* manager) { gManager.store(manager, std::memory_order_release); }

void registerMidiDeviceManagerClasses()
{
    registerClass<PMidiMessageDefinition>(FShared::classRecord(), &createDefaultInstance<PMidiMessageDefinition>);
    registerClass<PMidiMessage>(FShared::classRecord(), &createDefaultInstance<PMidiMessage>);
    // Made by the device manager only.
    registerClass<PMidiParameter>(FShared::classRecord(), nullptr);
    registerClass<PMidiDeviceNode>(PDeviceNode::classRecord(), nullptr);
}

} // namespace lumetra
