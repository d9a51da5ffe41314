#pragma once
// Values shared with plug-in components through counted interfaces asked for by 16-byte
// identifiers. UHostValue is a host value a plug-in reads, edits and listens to;
// UPlugValue is the reverse, a UValue over a plug-in's value, so that a skin's controls
// edit what lives in the plug-in. The interface tables below are the plug-in side's
// contract: their slot order is fixed.

#include "foundation/containers/ValueLinkedList.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

class UPlugValueOwner;

// The identifiers, as the 16 stored bytes.
inline constexpr uint8_t kPlugValueIID[16] = {0x04, 0x66, 0xb7, 0x80, 0xa0, 0x86, 0x11, 0xd5,
                                              0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
inline constexpr uint8_t kPlugValueIID2[16] = {0x65, 0xf8, 0xda, 0xc0, 0xa1, 0x24, 0x11, 0xd5,
                                               0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
inline constexpr uint8_t kPlugValueNotifierIID[16] = {0x6a, 0x19, 0x37, 0xc8, 0x5b, 0x9b, 0x4c, 0x5f,
                                                      0xba, 0xa6, 0x08, 0x2c, 0xee, 0xab, 0x33, 0x0f};
inline constexpr uint8_t kPlugValueOwnerIID[16] = {0x04, 0x66, 0xb7, 0x81, 0xa0, 0x86, 0x11, 0xd5,
                                                   0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
inline constexpr uint8_t kPlugViewFactoryIID[16] = {0x5d, 0xb4, 0x4b, 0xa4, 0xf1, 0xf7, 0x41, 0xd5,
                                                    0xbd, 0x31, 0x21, 0xb9, 0x58, 0xba, 0x99, 0x4b};
inline constexpr uint8_t kPlugPreferenceQueryIID[16] = {0x04, 0x66, 0xb7, 0x83, 0xa0, 0x86, 0x11, 0xd5,
                                                        0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};

// Slots 3 to 19.
class UPlugValueInterface : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugValueIID;
    static constexpr int32_t kStringSize = 128;

    virtual void getString(char* text) = 0; // a buffer of kStringSize bytes
    virtual void setString(const char* text) = 0;
    virtual int32_t getValue() = 0;
    virtual void setValue(int32_t value) = 0;
    virtual int32_t getMin() = 0;
    virtual int32_t getMax() = 0;
    virtual void setOwner(UPlugValueOwner* owner, int32_t tag) = 0;
    virtual int32_t initialize(int32_t kind) = 0;
    virtual void setMin(int32_t value) = 0;
    virtual void setMax(int32_t value) = 0;
    virtual void appendString(const char* text) = 0;
    virtual void appendStrings(const char* const* texts) = 0;
    virtual int32_t replaceString(int32_t index, const char* text) = 0;
    virtual void removeAll() = 0;
    virtual int32_t removeString(int32_t index) = 0;
    virtual int32_t countStrings() = 0;
    virtual bool hasString(const char* text) = 0;

protected:
    ~UPlugValueInterface() = default;
};

// Slots 3 and 4; the object given is any interface of the listener.
class UPlugValueNotifier : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugValueNotifierIID;
    virtual int32_t addListener(CmUnknownInterface* listener) = 0;
    virtual int32_t removeListener(CmUnknownInterface* listener) = 0;

protected:
    ~UPlugValueNotifier() = default;
};

// The owner or a listener of a value; a plug-in's controller publishes its values here.
class UPlugValueOwner : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugValueOwnerIID;
    // 0 and the value (no reference added) when found.
    virtual int32_t findValue(const char* name, UPlugValueInterface** value) = 0;
    virtual int32_t valueChanged(UPlugValueInterface* value, int32_t tag) = 0;

protected:
    ~UPlugValueOwner() = default;
};

// Asked of a plug-in's controller.
class UPlugViewFactory : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugViewFactoryIID;
    // The plug-in's view of that name (one reference), or none.
    virtual int32_t createView(const char* name, const URect& rect, CmUnknownInterface** view) = 0;
    // 0 when the condition holds.
    virtual int32_t testCondition(const char* word) = 0;

protected:
    ~UPlugViewFactory() = default;
};

// What a plug-in class answers about itself; the host asks only slot 4.
class UPlugPreferenceQuery : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugPreferenceQueryIID;
    // Slot 3: the plug-in side's own; the host never calls it.
    virtual int32_t reservedOperation() = 0;
    // 0 and the answer in *out when the class knows the name.
    virtual int32_t query(const char* name, int32_t first, int32_t second, int32_t* out) = 0;

protected:
    ~UPlugPreferenceQuery() = default;
};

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
