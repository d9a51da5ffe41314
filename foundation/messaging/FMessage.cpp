#include "foundation/messaging/FMessage.h"

#include "foundation/object/FClass.h"

namespace lumetra {

static_assert(FMessage::hashName("") == 0);
static_assert(FMessage::hashName("a") == 5097);
static_assert(FMessage::hashName("ab") == 25486);

FMessage::FMessage(const FMessage& other) : FShared(other), identifier_(other.identifier_) {}

FMessage::~FMessage() = default;

void registerMessageClasses()
{
    registerClass<FMessage>(FShared::classRecord(), &createDefaultInstance<FMessage>);
}

} // namespace lumetra
