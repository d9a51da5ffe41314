#pragma once
// The interfaces through which plug-in components and the host share values and views,
// asked for by 16-byte identifiers. Plug-ins compile against this header: it needs only the
// unknown interface and the rect. The slot order of every table is fixed.

#include "foundation/misc/CmUnknownInterface.h"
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

} // namespace lumetra
