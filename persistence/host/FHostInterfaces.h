#pragma once
// The host's interfaces for plug-in components: tables of operations that a separately
// compiled component calls. Every table begins with the three operations of the unknown
// interface; each interface is named by its 16-byte identifier (iidBytes). Components
// compile against this header alone.
//
// Results: the stream, path, XML, file-system and translator operations answer 0 when
// done, 1 when they failed or were refused, 2 for a missing or foreign argument and 5
// when nothing is attached. The attribute-list operations answer truth values and plain
// values. queryInterface answers 0 and the interface with one more reference, or -1 and
// null.
//
// Interface pointers that a component hands back to the host (a path to the file
// system, a stream to an XML reader or writer) must be ones the host made and that are
// still alive; any other pointer is answered with 2 and never used.
//
// Text buffers that the host fills with a path, a name or a folder (getFullPath,
// getName, getFolder, makeValidName) must hold kHostTextCapacity bytes. A text that does
// not fit with its terminating zero is not copied: the buffer receives the empty text
// and the operation answers 1.

#include <cstddef>
#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"

namespace lumetra {

// Bytes of the text buffers the host fills, terminating zero included.
inline constexpr int32_t kHostTextCapacity = 1024;

// A file type as components see it.
struct FHostFileTypeRecord {
    uint32_t macType;      // four-character code, first character most significant
    char extension[8];     // at most 7 characters, zero-filled
    char description[64];  // at most 63 characters, zero-filled
};
static_assert(offsetof(FHostFileTypeRecord, macType) == 0);
static_assert(offsetof(FHostFileTypeRecord, extension) == 4);
static_assert(offsetof(FHostFileTypeRecord, description) == 12);
static_assert(sizeof(FHostFileTypeRecord) == 76);

// A byte stream of the host.
class FStreamInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xC3, 0xBF, 0x6E, 0xA2, 0x30, 0x99, 0x47, 0x52,
                                             0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B};

    // 0 also when fewer bytes (or none) could be read; outCount may be null.
    virtual int32_t read(void* buffer, int32_t count, int32_t* outCount) = 0;
    // 0 only when every byte was written.
    virtual int32_t write(const void* buffer, int32_t count, int32_t* outCount) = 0;
    // mode 0 from the start, 1 from the current position, 2 from the end (others as 0).
    virtual int32_t seek(int64_t position, int32_t mode, int64_t* outPosition) = 0;
    virtual int32_t tell(int64_t* outPosition) = 0;

protected:
    ~FStreamInterface() = default;
};

// A native path of the host. Kinds: 0 file, 1 folder, 2 link.
class FPathInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xA1, 0xC9, 0x94, 0xFE, 0x74, 0x9E, 0x4B, 0xFD,
                                             0xAE, 0x8F, 0x5A, 0x05, 0x5A, 0xFE, 0x8B, 0x5E};

    virtual int32_t getFullPath(char* buffer) = 0;
    virtual int32_t setFullPath(const char* nativePath, int32_t kind) = 0;
    virtual int32_t setName(const char* name) = 0;
    virtual int32_t getName(char* buffer) = 0;
    virtual int32_t getFolder(char* buffer) = 0;
    // A package leaves outKind unchanged.
    virtual int32_t getKind(int32_t* outKind) = 0;
    virtual int32_t descend(const char* name, int32_t kind) = 0;
    virtual int32_t ascend() = 0;
    virtual int32_t getFileType(FHostFileTypeRecord* record) = 0;
    virtual int32_t setFileType(const FHostFileTypeRecord* record) = 0;

protected:
    ~FPathInterface() = default;
};

// A list of integers, doubles and texts under names.
class FAttributeListInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xED, 0xBE, 0x02, 0x4B, 0x94, 0xEB, 0x41, 0x91,
                                             0x9A, 0x0C, 0xE1, 0xE3, 0x9E, 0x98, 0x01, 0x8F};

    virtual bool setInt(const char* name, int64_t value) = 0;
    // 0 when there is no integer under the name.
    virtual int64_t getIntValue(const char* name) = 0;
    // False, out untouched, when there is no integer under the name.
    virtual bool getInt(const char* name, int64_t* out) = 0;
    virtual bool setFloat(const char* name, double value) = 0;
    virtual double getFloatValue(const char* name) = 0;
    virtual bool getFloat(const char* name, double* out) = 0;
    // The list keeps a copy of the text.
    virtual bool setString(const char* name, const char* text) = 0;
    // Null when there is no text under the name. Valid until the entry changes or goes.
    virtual const char* getString(const char* name) = 0;
    virtual bool contains(const char* name) = 0;
    virtual bool remove(const char* name) = 0;
    virtual bool isEmpty() = 0;
    // Hands every integer, double and text to the target's setInt, setFloat and
    // setString; answers the number of entries in the list.
    virtual int32_t copyTo(FAttributeListInterface* target) = 0;

protected:
    ~FAttributeListInterface() = default;
};

class FXmlReaderInterface;

// What a component gives an XML reader: the reader calls it for each start tag (an
// empty element also gets its end tag), end tag and piece of text. It is not counted
// and must outlive the reader's parse.
class FXmlReaderHandler {
public:
    virtual void startElement(FXmlReaderInterface* reader, const char* name, int32_t attributeCount,
                              const char* const* attributeNames, const char* const* attributeValues) = 0;
    virtual void endElement(FXmlReaderInterface* reader, const char* name) = 0;
    // Text exactly as in the document (entities not decoded); length 0 ends a run.
    virtual void characters(FXmlReaderInterface* reader, const char* text, int32_t length) = 0;

protected:
    ~FXmlReaderHandler() = default;
};

// The host's XML parser over a host stream.
class FXmlReaderInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x1E, 0x91, 0x8F, 0xA1, 0x96, 0xE9, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};
    // Start tags with more attributes than this end the parse with failure.
    static constexpr int32_t kMaxAttributes = 64;

    virtual int32_t attach(FStreamInterface* stream, FXmlReaderHandler* handler) = 0;
    virtual int32_t parse() = 0;
    // Ends a running parse with failure: reason 1 an unexpected tag or invalid
    // attributes, any other malformed data.
    virtual int32_t setError(int32_t reason) = 0;
    // The innermost open element ("" when none); valid until the parse moves on.
    virtual int32_t getCurrentElementName(const char** outName) = 0;

protected:
    ~FXmlReaderInterface() = default;
};

// The host's XML writer over a host stream: one tag or text per line.
class FXmlWriterInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xB1, 0x7E, 0xD5, 0x55, 0xCA, 0x82, 0x4F, 0x33,
                                             0xAF, 0x3A, 0xE9, 0x3C, 0x6B, 0x72, 0x60, 0xB7};

    // Once: a second attach answers 1 and the first stream stays.
    virtual int32_t attach(FStreamInterface* stream) = 0;
    virtual int32_t startElement(const char* name, int32_t attributeCount, const char* const* attributeNames,
                                 const char* const* attributeValues, bool isEmpty) = 0;
    // Only the innermost open element can be ended.
    virtual int32_t endElement(const char* name) = 0;
    virtual int32_t writeText(const char* text) = 0;

protected:
    ~FXmlWriterInterface() = default;
};

// The host's native file system: one service object, not counted.
class FFileSystemInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xE7, 0x5C, 0x4F, 0xCC, 0x3E, 0x32, 0x49, 0x4D,
                                             0x85, 0xF2, 0x27, 0x63, 0x85, 0x1C, 0xEE, 0xD4};

    // The stream stays open until closeFile; its object carries one reference for the
    // component, which closeFile gives back.
    virtual int32_t createFile(FPathInterface* path, int32_t mode, FStreamInterface** outStream) = 0;
    virtual int32_t openFile(FPathInterface* path, int32_t mode, FStreamInterface** outStream) = 0;
    // Only for streams made by createFile or openFile.
    virtual int32_t closeFile(FStreamInterface* stream) = 0;
    virtual int32_t removeFile(FPathInterface* path) = 0;
    virtual int32_t exists(FPathInterface* path, uint8_t* outFlag) = 0;
    virtual int32_t renameFile(FPathInterface* path, const char* newName) = 0;
    virtual int32_t moveFile(FPathInterface* source, FPathInterface* target, bool updateSource) = 0;
    // 0 and the new name in the buffer when the name had to change; 1 and the buffer
    // left alone when it was valid.
    virtual int32_t makeValidName(char* buffer) = 0;
    virtual int32_t pathFromUrl(const char* url, FPathInterface** outPath) = 0;
    // 1 when the dialog was cancelled.
    virtual int32_t chooseFile(bool save, const char* prompt, const FHostFileTypeRecord* type,
                               FPathInterface** outPath) = 0;

protected:
    ~FFileSystemInterface() = default;
};

// The host's translator of user-interface texts: one service object, not counted.
class FTranslatorInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x73, 0x9A, 0x30, 0xDB, 0x22, 0x64, 0x48, 0x12,
                                             0x8F, 0xE9, 0x29, 0x7A, 0x89, 0xEE, 0xF4, 0xFC};

    // A translation document in memory (length 0: zero-terminated); 1 when refused.
    virtual int32_t addTranslations(const char* data, int32_t length, int32_t* out) = 0;
    // Answers 0.
    virtual int32_t reserved() = 0;
    // The active two-letter language code; the buffer holds at least 3 bytes.
    virtual int32_t getLanguage(char* buffer) = 0;
    // The translation of an English text; a translation that does not fit the buffer with
    // its zero leaves the empty text. 2 for a missing text, buffer or size.
    virtual int32_t translate(const char* english, char* buffer, int32_t bufferSize) = 0;

protected:
    ~FTranslatorInterface() = default;
};

// A window with a one-column list of text lines. Results: 5 before open (count: 0).
class UHostListWindowInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xB7, 0xFB, 0x7C, 0x20, 0x9E, 0x03, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};

    // 1 when a window is open already (it stays), else 0.
    virtual int32_t open(const char* title) = 0;
    // Shows the window for a nonzero flag, hides it otherwise.
    virtual int32_t show(int32_t flag) = 0;
    virtual int32_t addLine(const char* text) = 0;
    virtual int32_t clear() = 0;
    // The number of lines itself.
    virtual int32_t count() = 0;

protected:
    ~UHostListWindowInterface() = default;
};

// A progress dialog: kind 1 a single bar, kind 2 a main bar with a bar for the steps.
// Results: 5 before create; 1 for the main-bar operations of a single-bar dialog.
class UHostProgressInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xEC, 0x01, 0xE5, 0x81, 0xCC, 0x4E, 0x4A, 0x06,
                                             0xAF, 0xD4, 0xAD, 0x62, 0xBD, 0xBD, 0xBE, 0x15};
    enum : int32_t { kSingleBar = 1, kMultiStep = 2 };

    // The abort flag, which may be null, belongs to the caller and must stay valid while
    // the dialog exists; it becomes true when the user aborts. 1 for another kind.
    virtual int32_t create(int32_t kind, const char* title, bool* abortFlag) = 0;
    // The bar's (multi-step: the step bar's) minimum, maximum (the number of steps) and
    // position (the current step).
    virtual int32_t setMinimum(int32_t value) = 0;
    virtual int32_t setMaximum(int32_t value) = 0;
    virtual int32_t setPosition(int32_t value) = 0;
    // The text line (multi-step: the step's).
    virtual int32_t setText(const char* text) = 0;
    virtual int32_t setOverallMaximum(int32_t value) = 0;
    // The main bar one further.
    virtual int32_t advance() = 0;
    virtual int32_t setOverallText(const char* text) = 0;
    virtual int32_t show() = 0;
    // Closes the dialog and forgets it.
    virtual int32_t close() = 0;

protected:
    ~UHostProgressInterface() = default;
};

// The standard alerts, run modally: one service object, not counted. Up to three button
// texts (null for none); the answer is the number of the button hit (1 to 3), 0 when
// the alert closed without one.
class UHostAlertsInterface : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0xC0, 0xFD, 0x6F, 0x81, 0x9C, 0xA1, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};

    virtual int32_t noteAlert(const char* message, const char* button1, const char* button2,
                              const char* button3) = 0;
    // With a flag pointer the alert offers a check box whose state is stored through it.
    virtual int32_t cautionAlert(const char* message, const char* button1, const char* button2,
                                 const char* button3, bool* doNotAsk) = 0;

protected:
    ~UHostAlertsInterface() = default;
};

// The generic faces of the host context every plug-in module is given (a project filter,
// a MIDI module): who the host is.
class FHostApplicationInterface : public CmUnknownInterface {
public:
    // CC0B7716-362B-4EE5-89EE-5F415458463F.
    static constexpr uint8_t iidBytes[16] = {0xCC, 0x0B, 0x77, 0x16, 0x36, 0x2B, 0x4E, 0xE5,
                                             0x89, 0xEE, 0x5F, 0x41, 0x54, 0x58, 0x46, 0x3F};
    virtual const char* getApplicationName() = 0;
    virtual const char* getApplicationVersion() = 0;
    virtual const char* getApplicationVersionInfo() = 0;
    // Writes the native path of the program's Contents folder into the buffer the handle
    // points to (kHostTextCapacity bytes); resetHandle clears such a buffer.
    virtual int32_t getApplicationFolder(char** handle) = 0;
    virtual int32_t resetHandle(char** handle) = 0;

protected:
    ~FHostApplicationInterface() = default;
};

// The second face: host objects by class identifier.
class FHostClassFactoryInterface : public CmUnknownInterface {
public:
    // EEC89683-80DB-4336-9177-273E138A763B.
    static constexpr uint8_t iidBytes[16] = {0xEE, 0xC8, 0x96, 0x83, 0x80, 0xDB, 0x43, 0x36,
                                             0x91, 0x77, 0x27, 0x3E, 0x13, 0x8A, 0x76, 0x3B};
    virtual int32_t createInstance(const uint8_t* classId, void** object) = 0;

protected:
    ~FHostClassFactoryInterface() = default;
};

// The third face: windows, view hosts and the settings store.
class FHostUserInterfaceInterface : public CmUnknownInterface {
public:
    // 0466B784-A086-11D5-BECC-00A0C9A636BC.
    static constexpr uint8_t iidBytes[16] = {0x04, 0x66, 0xB7, 0x84, 0xA0, 0x86, 0x11, 0xD5,
                                             0xBE, 0xCC, 0x00, 0xA0, 0xC9, 0xA6, 0x36, 0xBC};
    virtual int32_t openWindow(const char* title, const char* descriptionName, void* view, void* owner) = 0;
    virtual void* createViewHost() = 0;
    virtual void* getSettings() = 0;

protected:
    ~FHostUserInterfaceInterface() = default;
};

// The fourth face: one idle pass of the user interface (0; nothing without one).
class FHostIdleInterface : public CmUnknownInterface {
public:
    // 7E1D0C52-3B6A-4F0E-9A41-6C2D8B5F7A13.
    static constexpr uint8_t iidBytes[16] = {0x7E, 0x1D, 0x0C, 0x52, 0x3B, 0x6A, 0x4F, 0x0E,
                                             0x9A, 0x41, 0x6C, 0x2D, 0x8B, 0x5F, 0x7A, 0x13};
    virtual int32_t idle() = 0;

protected:
    ~FHostIdleInterface() = default;
};

} // namespace lumetra
