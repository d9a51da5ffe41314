#pragma once
// The interfaces through which plug-in components and the host share values and views,
// asked for by 16-byte identifiers. Plug-ins compile against this header: it needs only the
// unknown interface and the rect. The slot order of every table is fixed.

#include "foundation/misc/CmUnknownInterface.h"
#include "ui/controls/UPlugViewInterfaces.h"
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
// A class's described interface; preference pages are created with it too.
inline constexpr uint8_t kPlugDescriptionProviderIID[16] = {0x04, 0x66, 0xb7, 0x83, 0xa0, 0x86, 0x11, 0xd5,
                                                            0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
inline constexpr uint8_t kPlugResourceProviderIID[16] = {0x4b, 0x99, 0x14, 0x0e, 0x67, 0xe4, 0x4d, 0x4c,
                                                         0xa9, 0x3f, 0x8f, 0x4f, 0xce, 0xe7, 0x9f, 0x70};
inline constexpr uint8_t kPlugHostInitIID[16] = {0x22, 0x88, 0x8d, 0xdb, 0x15, 0x6e, 0x45, 0xae,
                                                 0x83, 0x58, 0xb3, 0x48, 0x08, 0x19, 0x06, 0x25};
inline constexpr uint8_t kPlugParameterListIID[16] = {0x04, 0x66, 0xb7, 0x82, 0xa0, 0x86, 0x11, 0xd5,
                                                      0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
inline constexpr uint8_t kPlugApplicationIID[16] = {0xcc, 0x0b, 0x77, 0x16, 0x36, 0x2b, 0x4e, 0xe5,
                                                    0x89, 0xee, 0x5f, 0x41, 0x54, 0x58, 0x46, 0x3f};
inline constexpr uint8_t kPlugApplicationIID2[16] = {0x14, 0x12, 0x9e, 0xe3, 0x81, 0x19, 0x48, 0xa8,
                                                     0x83, 0xc6, 0xb4, 0xba, 0x6f, 0xba, 0xe9, 0x76};
inline constexpr uint8_t kPlugUIServicesIID[16] = {0x04, 0x66, 0xb7, 0x84, 0xa0, 0x86, 0x11, 0xd5,
                                                   0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
inline constexpr uint8_t kPlugSettingsIID[16] = {0x14, 0x96, 0x0b, 0x00, 0xa1, 0x54, 0x11, 0xd5,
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
    virtual int32_t createView(const char* name, const UPlugRect& rect, UPlugViewInterface** view) = 0;
    // 0 when the condition holds.
    virtual int32_t testCondition(const char* word) = 0;

protected:
    ~UPlugViewFactory() = default;
};

// A described user interface: the skin text and the controller whose values it shows.
class UPlugDescriptionProvider : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugDescriptionProviderIID;
    static constexpr int32_t kViewNameSize = 128;

    // The controller for the key, with one reference for the caller.
    virtual int32_t getController(const char* key, UPlugValueOwner** controller) = 0;
    // With a null data buffer only the size is reported; the view name (kViewNameSize
    // bytes) names the template to build. 0 on success.
    virtual int32_t getDescription(const char* key, char* viewName, char* data, int32_t* size) = 0;

protected:
    ~UPlugDescriptionProvider() = default;
};

// The plug-in's own files (bitmaps a description names). Slot 5 is the host's.
class UPlugResourceProvider : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugResourceProviderIID;
    virtual int32_t reservedResource3() = 0;
    virtual int32_t reservedResource4() = 0;
    // With a null buffer *size receives the size; else at most *size bytes are copied
    // and *size receives the count. 0 on success.
    virtual int32_t getResource(const char* name, void* buffer, int32_t* size) = 0;

protected:
    ~UPlugResourceProvider() = default;
};

// Optional on a page object: the host context arrives before the description is read.
class UPlugHostInit : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugHostInitIID;
    virtual int32_t initialize(CmUnknownInterface* hostContext) = 0;
    virtual int32_t terminate() = 0;

protected:
    ~UPlugHostInit() = default;
};

// Asked of a page's controller: the names its stored values go under. Slots 5 and 6.
class UPlugParameterList : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugParameterListIID;
    static constexpr int32_t kNameSize = 128;
    virtual int32_t reservedList3() = 0;
    virtual int32_t reservedList4() = 0;
    virtual int32_t countParameters() = 0;
    // A buffer of kNameSize bytes; 0 on success.
    virtual int32_t getParameterName(int32_t index, char* name) = 0;

protected:
    ~UPlugParameterList() = default;
};

class UPlugSettingsInterface;

// The host context's application face. Slots 3 to 11.
class UPlugApplicationInterface : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugApplicationIID;
    // The size of the buffer that getApplicationFolder fills, terminator included.
    static constexpr int32_t kFolderSize = 1024;
    static constexpr int32_t kLanguageSize = 3;
    // Command answers.
    static constexpr int32_t kCommandDone = 0;
    static constexpr int32_t kCommandFailed = 1;
    static constexpr int32_t kCommandRefused = 4;

    virtual const char* getApplicationName() = 0;
    virtual const char* getVersion() = 0;
    virtual const char* getVersionInfo() = 0;
    // *buffer points to kFolderSize bytes; 1 (nothing written) when the path does not fit.
    virtual int32_t getApplicationFolder(char** buffer) = 0;
    virtual int32_t clearPointer(void** pointer) = 0;
    // kLanguageSize bytes.
    virtual int32_t getLanguage(char* buffer) = 0;
    virtual int32_t translate(const char* english, char* buffer, int32_t size) = 0;
    virtual int32_t command(const char* category, const char* name, int32_t execute) = 0;
    virtual int32_t openFile(const char* nativePath) = 0;

protected:
    ~UPlugApplicationInterface() = default;
};

// The host context's user-interface face. Slots 3 to 5.
class UPlugUIServices : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugUIServicesIID;
    // 0 after OK; 1 after Cancel or when nothing could be built.
    virtual int32_t runDialog(const char* viewName, const char* description, UPlugValueOwner* controller,
                              const char* helpTopic) = 0;
    // A new host value with one reference for the caller.
    virtual UPlugValueInterface* createValue() = 0;
    // The settings object; no reference added.
    virtual UPlugSettingsInterface* getSettings() = 0;

protected:
    ~UPlugUIServices() = default;
};

// Typed access to the settings store. Slots 3 to 8.
class UPlugSettingsInterface : public CmUnknownInterface {
public:
    static constexpr const uint8_t* iidBytes = kPlugSettingsIID;
    // The setters answer 1 when stored, 0 when not (also after the store was closed).
    virtual int32_t setInt(const char* section, const char* key, int32_t value) = 0;
    // 1 when the key holds an integer.
    virtual int32_t getInt(const char* section, const char* key, int32_t* value) = 0;
    virtual int32_t setFloat(const char* section, const char* key, double value) = 0;
    virtual int32_t getFloat(const char* section, const char* key, double* value) = 0;
    virtual int32_t setString(const char* section, const char* key, const char* text) = 0;
    // Valid until the entry changes; null when missing or after the store was closed.
    virtual const char* getString(const char* section, const char* key) = 0;

protected:
    ~UPlugSettingsInterface() = default;
};

} // namespace lumetra
