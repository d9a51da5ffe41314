#pragma once
// Values shared with plug-in components (UPlugInterfaces.h). UHostValue is a host value a
// plug-in reads, edits and listens to; UPlugValue is the reverse, a UValue over a plug-in's
// value, so that a skin's controls edit what lives in the plug-in.

#include "foundation/containers/ValueLinkedList.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UPlugInterfaces.h"

#include <cstdint>

namespace lumetra {

// A host value for a plug-in. Its three interfaces count on the one FShared count; its
// object protocol is CmUnknown's (a clone is a plain CmUnknown).
class UHostValue : public CmInterfaceFaceOf<UPlugValueInterface>,
                   public CmInterfaceFaceOf<UPlugValueNotifier>,
                   public CmUnknown {
public:
    UHostValue();
    UHostValue(const UHostValue&) = delete;
    UHostValue& operator=(const UHostValue&) = delete;
    ~UHostValue() override;

    UPlugValueInterface* getValueInterface() { return this; }
    UPlugValueNotifier* getNotifier() { return this; }
    UValue* getHeldValue() const { return value_; }
    UPlugValueOwner* getOwner() const { return owner_; }
    int32_t countListeners() const { return listeners_.getCount(); }

    // Kinds 0 on/off, 1 a number 0..1, 2 a text, 3 a string list; 1 (nothing made) when
    // a value exists or for any other kind.
    int32_t initialize(int32_t kind) override;
    void getString(char* text) override;
    void setString(const char* text) override;
    int32_t getValue() override;
    void setValue(int32_t value) override;
    int32_t getMin() override;
    int32_t getMax() override;
    void setOwner(UPlugValueOwner* owner, int32_t tag) override;
    void setMin(int32_t value) override;
    void setMax(int32_t value) override;
    void appendString(const char* text) override;
    void appendStrings(const char* const* texts) override;
    int32_t replaceString(int32_t index, const char* text) override;
    void removeAll() override;
    int32_t removeString(int32_t index) override;
    int32_t countStrings() override;
    bool hasString(const char* text) override;

    // 0 listed; 2 for an object without a UPlugValueOwner.
    int32_t addListener(CmUnknownInterface* listener) override;
    // 0 removed (its first entry), 1 not listed, 2 no UPlugValueOwner.
    int32_t removeListener(CmUnknownInterface* listener) override;

    // The held value changed (hint 1): the owner, then each listener.
    void update(CmObject* sender, int32_t hint) override;

protected:
    // A derived value makes its own kind here, then calls adopt.
    void adopt(UValue* value);
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }

private:
    UStringListValue* stringList() const;
    void tellListeners();

    UValue* value_ = nullptr;
    UPlugValueOwner* owner_ = nullptr;
    ValueLinkedList<UPlugValueOwner*> listeners_;
};

// A UValue over a plug-in's value; a listener of it while bound.
class UPlugValue : public CmInterfaceFaceOf<UPlugValueOwner>, public UValue {
    LUMETRA_DECLARE_CLASS(UPlugValue, UValue)
public:
    UPlugValue() : UPlugValue(nullptr, nullptr) {}
    // Adds a reference to the plug-in value and listens through its notifier.
    UPlugValue(UPlugValueInterface* value, const char* name);
    ~UPlugValue() override;
    // Over the same plug-in value and notifier, not listening.
    CmObject* clone() const override;

    const CmStr& getName() const { return name_; }
    UPlugValueInterface* getPlugValue() const { return value_; }
    UPlugValueOwner* getOwnerInterface() { return this; }

    int32_t findValue(const char* name, UPlugValueInterface** value) override;
    int32_t valueChanged(UPlugValueInterface* value, int32_t tag) override;

    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMin() const override;
    int32_t getMax() const override;
    void getString(CmStr& text) const override;
    void setString(const char* text) override;
    // The object's own count; the owner interface's release counts nothing.
    using UValue::release;

protected:
    // The owner interface counts nothing: the object lives by its FShared count.
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return 1; }
    uint32_t faceRelease() override { return 1; }

private:
    CmStr name_;
    UPlugValueInterface* value_ = nullptr;
    UPlugValueNotifier* notifier_ = nullptr;
};

void registerPlugValueClasses();

} // namespace lumetra
