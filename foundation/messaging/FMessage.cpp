/*
 * Keeps message attributes in a list keyed by name hash, and builds the integer answer protocol on
 * top of that list. offerMessage clears any old answer, lets the receiver handle the message, then
 * takes out what the receiver wrote through setMessageAnswer. The answer travels as an ordinary
 * attribute, so it shares its key with any attribute named "Answer".
 */
#include "foundation/messaging/FMessage.h"

#include "foundation/object/FClass.h"

namespace lumetra {

static_assert(FMessage::hashName("") == 0);
static_assert(FMessage::hashName("a") == 5097);
// 5097 * 4 + 98 + 5000 = 25486, with 98 for 'b'.
static_assert(FMessage::hashName("ab") == 25486);

FMessage::FMessage(const FMessage& other)
    : FShared(other), identifier_(other.identifier_), attributes_(other.attributes_)
{
}

FMessage::~FMessage() = default;

bool FMessage::setInt(const char* name, int32_t value) { return attributes_.setInt64(hashName(name), value); }

int32_t FMessage::getInt(const char* name) const
{
    int64_t value = 0;
    if (!attributes_.getInt64(hashName(name), value))
        return 0;
    return static_cast<int32_t>(value); // the low 32 bits
}

bool FMessage::setDouble(const char* name, double value) { return attributes_.setDouble(hashName(name), value); }

float FMessage::getFloat(const char* name) const
{
    double value = 0.0;
    if (!attributes_.getDouble(hashName(name), value))
        return 0.0f;
    return static_cast<float>(value);
}

bool FMessage::setObject(const char* name, CmObject* object, int32_t mode)
{
    attributes_.setObject(hashName(name), object, mode);
    // True whatever the list did, also when a null object removed the attribute.
    return true;
}

CmObject* FMessage::getObject(const char* name) const { return attributes_.getObject(hashName(name)); }

bool FMessage::removeAttribute(const char* name) { return attributes_.remove(hashName(name)); }

void registerMessageClasses()
{
    registerClass<FMessage>(FShared::classRecord(), &createDefaultInstance<FMessage>);
}

namespace {
constexpr uint32_t kAnswerKey = FMessage::hashName("Answer");
} // namespace

void setMessageAnswer(FMessage* message, int32_t answer)
{
    if (message)
        message->getAttributes().setInt64(kAnswerKey, answer, true);
}

bool takeMessageAnswer(FMessage* message, int32_t& answer)
{
    int64_t stored = 0;
    if (!message || !message->getAttributes().getInt64(kAnswerKey, stored))
        return false;
    // Taken out, so that the same answer is not read twice.
    message->getAttributes().remove(kAnswerKey);
    answer = static_cast<int32_t>(stored);
    return true;
}

int32_t offerMessage(CmObject* receiver, FMessage* message)
{
    if (!receiver || !message)
        return 0;
    // An answer left from an earlier offer would otherwise pass for this receiver's.
    message->getAttributes().remove(kAnswerKey);
    const bool handled = receiver->handleMessage(message);
    int32_t answer = 0;
    // A written answer wins over the bool: a receiver that sets -1 and returns true gives -1, and
    // a written 0 stays 0.
    return takeMessageAnswer(message, answer) ? answer : (handled ? 1 : 0);
}

} // namespace lumetra
