/*
 * Carries values across the plug-in boundary in both directions. A UHostValue holds one UValue,
 * made by initialize or handed to adopt, and passes a plug-in's calls on to it. When the held
 * value reports a change, update calls the owner and then tellListeners, while string list edits
 * go to tellListeners directly. A UPlugValue works the other way: it holds a plug-in's value,
 * registers with that value's notifier if it has one, and turns valueChanged into an ordinary
 * UValue change. References are counted by hand, so each path has to balance them.
 */
#include "ui/skin/UPlugValue.h"

#include "foundation/object/FClass.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// The listener's owner interface, with the query's reference; null when it has none.
UPlugValueOwner* ownerOf(CmUnknownInterface* object)
{
    // A successful query has added a reference: whoever gets a non-null result must store it or
    // release it.
    void* face = nullptr;
    if (!object || object->queryInterface(kPlugValueOwnerIID, &face) != kCmResultOk)
        return nullptr;
    return static_cast<UPlugValueOwner*>(face);
}

} // namespace

// --- UHostValue --------------------------------------------------------------------------------

UHostValue::UHostValue() = default;

UHostValue::~UHostValue()
{
    // Others may still hold the value after this release, so both of its links to this object are
    // cut first. The tag is passed back unchanged.
    if (value_) {
        value_->removeDependent(this);
        value_->setOwner(nullptr, value_->getTag());
        value_->release();
    }
    // Each entry owns one reference, so a listener listed twice is released twice.
    while (listeners_.getCount() > 0)
        listeners_.removeFirst()->release();
}

int32_t UHostValue::faceQuery(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    // Two ids lead to the value interface. The casts matter: the two interfaces are separate bases
    // with addresses of their own, and the caller reads the void pointer as the one it asked for.
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, kPlugValueIID) ||
        sameInterfaceID(iid, kPlugValueIID2)) {
        faceAddRef();
        *object = static_cast<UPlugValueInterface*>(this);
        return kCmResultOk;
    }
    if (sameInterfaceID(iid, kPlugValueNotifierIID)) {
        faceAddRef();
        *object = static_cast<UPlugValueNotifier*>(this);
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

// Takes over the caller's reference, which the destructor releases. No value may be held yet,
// since value_ is overwritten without a release.
void UHostValue::adopt(UValue* value)
{
    value_ = value;
    value_->setOwner(this, 0);
    value_->addDependent(this);
}

int32_t UHostValue::initialize(int32_t kind)
{
    // A value is made once; a second call leaves the first with its tag and links.
    if (value_)
        return kCmResultFalse;
    switch (kind) {
    case 0: adopt(new UValue); break;
    case 1: adopt(new UIntValue(0, 1)); break;
    case 2: adopt(new UStringValue); break;
    case 3: adopt(new UStringListValue); break;
    default: return kCmResultFalse; // no kind of that number: nothing is made
    }
    return kCmResultOk;
}

void UHostValue::getString(char* text)
{
    if (!value_ || !text)
        return;
    CmStr string;
    value_->getString(string);
    // The buffer must hold kStringSize bytes. One is kept back for the closing zero, so a longer
    // text is cut to kStringSize - 1 bytes.
    const size_t length = std::min(std::strlen(string.text()), size_t(UPlugValueInterface::kStringSize - 1));
    std::memcpy(text, string.text(), length);
    text[length] = 0;
}

void UHostValue::setString(const char* text)
{
    if (value_)
        value_->setString(text);
}

int32_t UHostValue::getValue() { return value_ ? value_->getValue() : 0; }

void UHostValue::setValue(int32_t value)
{
    if (value_)
        value_->changeValue(value);
}

int32_t UHostValue::getMin() { return value_ ? value_->getMin() : 0; }

int32_t UHostValue::getMax() { return value_ ? value_->getMax() : 0; }

// The owner is not counted and must outlive its registration here. The tag is stored in the held
// value, so one given before initialize is not kept, and adopt starts with tag 0.
void UHostValue::setOwner(UPlugValueOwner* owner, int32_t tag)
{
    owner_ = owner;
    if (value_)
        value_->setTag(tag);
}

void UHostValue::setMin(int32_t value)
{
    if (value_)
        value_->setMin(value);
}

void UHostValue::setMax(int32_t value)
{
    if (value_)
        value_->setMax(value);
}

// Null both without a value and for a value of another kind; the isA test is what makes the
// static_cast valid.
UStringListValue* UHostValue::stringList() const
{
    return value_ && value_->isA("UStringListValue") ? static_cast<UStringListValue*>(value_) : nullptr;
}

// Tells the listeners even when the held value is no string list; replaceString and removeString
// return before that point.
void UHostValue::appendString(const char* text)
{
    if (!value_)
        return;
    if (UStringListValue* list = stringList())
        list->appendString(text);
    tellListeners();
}

void UHostValue::appendStrings(const char* const* texts)
{
    if (!value_)
        return;
    if (UStringListValue* list = stringList())
        list->appendStrings(texts);
    tellListeners();
}

int32_t UHostValue::replaceString(int32_t index, const char* text)
{
    UStringListValue* list = stringList();
    if (!list)
        return 0;
    // The result goes only to the caller: listeners are told for false as well.
    const bool replaced = list->replaceString(index, text);
    tellListeners();
    return replaced ? 1 : 0;
}

void UHostValue::removeAll()
{
    if (!value_)
        return;
    if (UStringListValue* list = stringList())
        list->removeAll();
    tellListeners();
}

int32_t UHostValue::removeString(int32_t index)
{
    UStringListValue* list = stringList();
    if (!list)
        return 0;
    const bool removed = list->removeString(index);
    tellListeners();
    return removed ? 1 : 0;
}

int32_t UHostValue::countStrings()
{
    UStringListValue* list = stringList();
    return list ? list->countStrings() : 0;
}

bool UHostValue::hasString(const char* text)
{
    UStringListValue* list = stringList();
    return list && list->containsString(text);
}

int32_t UHostValue::addListener(CmUnknownInterface* listener)
{
    UPlugValueOwner* owner = ownerOf(listener);
    if (!owner)
        return kCmResultInvalidArgument;
    // No search for an earlier entry: a listener added twice is called twice per change and needs
    // two removals.
    listeners_.add(owner); // with the query's reference
    return kCmResultOk;
}

int32_t UHostValue::removeListener(CmUnknownInterface* listener)
{
    UPlugValueOwner* owner = ownerOf(listener);
    if (!owner)
        return kCmResultInvalidArgument;
    const int32_t index = listeners_.indexOf(owner);
    if (index < 0) {
        owner->release();
        return kCmResultFalse;
    }
    listeners_.removeAt(index);
    // Two references end here, the one from this call's query and the one the removed entry held.
    owner->release();
    owner->release();
    return kCmResultOk;
}

void UHostValue::tellListeners()
{
    if (!value_ || listeners_.getCount() == 0)
        return;
    // A listener may leave the list while it hears: the calls go to those listed now,
    // each kept alive for its call.
    constexpr int32_t kOnStack = 16;
    UPlugValueOwner* few[kOnStack];
    std::vector<UPlugValueOwner*> many;
    const int32_t count = listeners_.getCount();
    // Up to 16 listeners fit the stack array; with 17 the vector is sized, and it must be before
    // data() is taken.
    if (count > kOnStack)
        many.resize(size_t(count));
    UPlugValueOwner** now = count > kOnStack ? many.data() : few;
    for (int32_t i = 0; i < count; ++i) {
        now[i] = listeners_.at(i);
        now[i]->addRef();
    }
    // Read once, so the whole round hears the same tag even if a listener changes it.
    const int32_t tag = value_->getTag();
    for (int32_t i = 0; i < count; ++i) {
        now[i]->valueChanged(getValueInterface(), tag);
        now[i]->release();
    }
}

void UHostValue::update(CmObject* sender, int32_t hint)
{
    // Only a change of the held value itself passes; other senders and hints end here.
    if (!value_ || sender != value_ || hint != UValue::kHintChanged)
        return;
    if (owner_)
        owner_->valueChanged(getValueInterface(), value_->getTag());
    tellListeners();
}

// --- UPlugValue --------------------------------------------------------------------------------

UPlugValue::UPlugValue(UPlugValueInterface* value, const char* name) : name_(name ? name : ""), value_(value)
{
    if (!value_)
        return;
    value_->addRef();
    void* face = nullptr;
    // The query's reference is kept in notifier_, apart from the one on value_. A value without a
    // notifier still works, but its own changes are not heard.
    if (value_->queryInterface(kPlugValueNotifierIID, &face) == kCmResultOk && face) {
        notifier_ = static_cast<UPlugValueNotifier*>(face);
        notifier_->addListener(getOwnerInterface());
    }
}

UPlugValue::~UPlugValue()
{
    // Being listed does not keep this object alive, because its owner interface counts nothing.
    // Without the removal the notifier would go on calling a destroyed object.
    if (notifier_) {
        notifier_->removeListener(getOwnerInterface());
        notifier_->release();
    }
    if (value_)
        value_->release();
}

CmObject* UPlugValue::clone() const
{
    auto* copy = new UPlugValue;
    copy->name_ = name_;
    // Two steps make the flags equal: the first clears what the source lacks, the second sets what
    // it has.
    copy->setFlagBits(~getFlags(), false);
    copy->setFlagBits(getFlags(), true);
    copy->setOwner(getOwner(), getTag());
    copy->value_ = value_;
    if (value_)
        value_->addRef();
    // Counted because the copy's destructor releases it too. That destructor also asks for a
    // removal, which a UHostValue answers with kCmResultFalse, as the copy was not listed.
    copy->notifier_ = notifier_;
    if (notifier_)
        notifier_->addRef();
    return copy;
}

int32_t UPlugValue::faceQuery(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    // No reference is added, in keeping with faceAddRef, which counts nothing.
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, kPlugValueOwnerIID)) {
        *object = getOwnerInterface();
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

int32_t UPlugValue::findValue(const char* name, UPlugValueInterface** value)
{
    if (value)
        *value = nullptr;
    // A null name counts as empty, so it matches a value built without a name. The pointer handed
    // out carries no added reference.
    if (name_.compare(name ? name : "") != 0 || !value)
        return kCmResultFalse;
    *value = value_;
    return kCmResultOk;
}

int32_t UPlugValue::valueChanged(UPlugValueInterface* value, int32_t)
{
    // Compares by pointer, so a call about some other plug-in value changes nothing; the tag is
    // ignored.
    if (value && value == value_)
        changed(kHintChanged);
    return kCmResultOk;
}

void UPlugValue::setValue(int32_t value)
{
    if (!value_)
        return;
    // The limited number is compared, so a request beyond the range while the value already stands
    // at that limit announces nothing.
    const int32_t limited = limit(value);
    if (value_->getValue() == limited)
        return;
    value_->setValue(limited);
    // Announced here because a value without a notifier would not report the change back.
    changed(kHintChanged);
}

int32_t UPlugValue::getValue() const { return value_ ? value_->getValue() : 0; }

int32_t UPlugValue::getMin() const { return value_ ? value_->getMin() : 0; }

int32_t UPlugValue::getMax() const { return value_ ? value_->getMax() : 0; }

void UPlugValue::getString(CmStr& text) const
{
    if (!value_) {
        text = CmStr();
        return;
    }
    // A plug-in that does not terminate its text is cut at the buffer's end.
    char buffer[UPlugValueInterface::kStringSize] = {};
    value_->getString(buffer);
    buffer[UPlugValueInterface::kStringSize - 1] = 0;
    text = buffer;
}

void UPlugValue::setString(const char* text)
{
    if (value_)
        value_->setString(text);
}

void registerPlugValueClasses() { registerClass<UPlugValue>(UValue::classRecord(), &createDefaultInstance<UPlugValue>); }

} // namespace lumetra
