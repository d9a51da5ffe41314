// A component compiled apart from the host: it knows the host only through the interface
// header and calls every host interface through its table, checking faces, counts and
// result codes as a plug-in sees them.

#include "HostAbiComponent.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

// Every CHECK writes through this pointer, so it has to be set before the first one runs. Being a
// single global, it serves one run at a time.
HostAbiReport* gReport = nullptr;

void check(bool ok, int line, const char* what)
{
    ++gReport->checks;
    if (ok)
        return;
    ++gReport->failures;
    // The message is appended at the end of the text so far, with the remaining space as the
    // limit. Once the text is full, used is its size minus 1, one byte remains and snprintf writes
    // just the terminator. Failures are still counted after that.
    const size_t used = std::strlen(gReport->text);
    std::snprintf(gReport->text + used, sizeof gReport->text - used, "line %d: %s\n", line, what);
}

// A macro so that the place and the text of the failing expression are those of the caller. The
// expression is evaluated once, which matters because most checks contain calls that change counts
// or positions.
#define CHECK(expression) check((expression), __LINE__, #expression)

// An identifier that the host's objects do not answer, used to provoke a failed query.
const uint8_t kOtherIID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

template <class Interface>
Interface* make(const HostAbiServices& host)
{
    // The component gets objects through this function pointer alone and links to no host class.
    // Null passes through the cast, and the caller owns one reference to a counted object.
    return static_cast<Interface*>(host.createByUID(Interface::iidBytes));
}

// The identity rules of a wrapping object that holds one reference.
template <class Interface>
void checkWrappingFaces(Interface* face)
{
    void* out = reinterpret_cast<void*>(1);
    // The count goes from 1 to 2 here, then 3, 2 and 1. The query for the base identifier takes it
    // to 2 again, and the following calls lead through 3 and 2 back to 1. The object thus leaves
    // this function with the one reference it came with.
    CHECK(face->queryInterface(Interface::iidBytes, &out) == 0);
    CHECK(out == face);
    CHECK(face->addRef() == 3);
    CHECK(face->release() == 2);
    CHECK(face->release() == 1);
    void* unknown = nullptr;
    CHECK(face->queryInterface(CmUnknownInterface::iidBytes, &unknown) == 0);
    CHECK(unknown != nullptr && unknown != static_cast<void*>(face));
    CHECK(static_cast<CmUnknownInterface*>(unknown)->addRef() == 3); // one count for all faces
    CHECK(face->release() == 2);
    CHECK(static_cast<CmUnknownInterface*>(unknown)->release() == 1);
    out = reinterpret_cast<void*>(1);
    // A refused query must add no reference. If it did, the callers' last release would not answer
    // 0.
    CHECK(face->queryInterface(kOtherIID, &out) == -1);
    CHECK(out == nullptr);
}

// The identity rules of a service object: itself for both identifiers, never counted.
template <class Interface>
void checkServiceFaces(Interface* face)
{
    void* out = nullptr;
    CHECK(face->queryInterface(Interface::iidBytes, &out) == 0);
    CHECK(out == face);
    // Unlike a wrapping object, a service has the same address for the base identifier as for its
    // own.
    CHECK(face->queryInterface(CmUnknownInterface::iidBytes, &out) == 0);
    CHECK(out == face);
    CHECK(face->queryInterface(kOtherIID, &out) == -1);
    CHECK(out == nullptr);
    // Repeated, so that a count that drifted by one per round would show. The successful queries
    // above are not balanced by releases either, because nothing is counted.
    for (int i = 0; i < 3; ++i) {
        CHECK(face->addRef() == 1);
        CHECK(face->release() == 1);
    }
}

// The identity operations of an object of the component's own: one face, not counted.
template <class Interface>
class Uncounted : public Interface {
public:
    // Refuses every identifier, even that of the interface it implements, so the host cannot learn
    // anything about the object by querying it. The output is written without a null check.
    int32_t queryInterface(const uint8_t*, void** out) override
    {
        *out = nullptr;
        return -1;
    }
    uint32_t addRef() override { return 1; }
    // Deletes nothing, which is what allows the derived objects to live on the stack. They must
    // therefore outlive each call they are passed to.
    uint32_t release() override { return 1; }
};

// A list of the component's own: the host's copyTo calls it through its table.
class ComponentList : public Uncounted<FAttributeListInterface> {
public:
    // Holds one line per value in the order of arrival, as kind, name and value. The names and
    // texts are copied, so nothing depends on how long the host keeps its strings.
    std::vector<std::string> received;

    bool setInt(const char* name, int64_t value) override
    {
        received.push_back(std::string("int ") + name + "=" + std::to_string(value));
        return true;
    }
    // The getters answer fixed values because the list is only a target: copyTo hands values over
    // through the setters.
    int64_t getIntValue(const char*) override { return 0; }
    bool getInt(const char*, int64_t*) override { return false; }
    bool setFloat(const char* name, double value) override
    {
        received.push_back(std::string("float ") + name + "=" + std::to_string(value));
        return true;
    }
    double getFloatValue(const char*) override { return 0; }
    bool getFloat(const char*, double*) override { return false; }
    bool setString(const char* name, const char* text) override
    {
        received.push_back(std::string("string ") + name + "=" + text);
        return true;
    }
    const char* getString(const char*) override { return nullptr; }
    bool contains(const char*) override { return false; }
    bool remove(const char*) override { return false; }
    bool isEmpty() override { return received.empty(); }
    int32_t copyTo(FAttributeListInterface*) override { return 0; }
};

// A stream and a path of the component's own making, which the host must refuse.
class ForeignStream : public Uncounted<FStreamInterface> {
public:
    // These methods answer 1, while the host refuses a foreign object with 2. A check for 2
    // therefore cannot be satisfied by a result passed on from this class.
    int32_t read(void*, int32_t, int32_t*) override { return 1; }
    int32_t write(const void*, int32_t, int32_t*) override { return 1; }
    int32_t seek(int64_t, int32_t, int64_t*) override { return 1; }
    int32_t tell(int64_t*) override { return 1; }
};

// Built like ForeignStream: its own answers are 1, so a 2 from the host means that the path was
// refused before any of them counted.
class ForeignPath : public Uncounted<FPathInterface> {
public:
    int32_t getFullPath(char*) override { return 1; }
    int32_t setFullPath(const char*, int32_t) override { return 1; }
    int32_t setName(const char*) override { return 1; }
    int32_t getName(char*) override { return 1; }
    int32_t getFolder(char*) override { return 1; }
    int32_t getKind(int32_t*) override { return 1; }
    int32_t descend(const char*, int32_t) override { return 1; }
    int32_t ascend() override { return 1; }
    int32_t getFileType(FHostFileTypeRecord*) override { return 1; }
    int32_t setFileType(const FHostFileTypeRecord*) override { return 1; }
};

void attributeLists(const HostAbiServices& host)
{
    auto* list = make<FAttributeListInterface>(host);
    CHECK(list != nullptr);
    if (!list)
        return;
    // Has to come while the list holds exactly one reference, as its expected counts are absolute.
    checkWrappingFaces(list);
    CHECK(list->isEmpty());
    CHECK(list->copyTo(nullptr) == 0);

    // 1 shifted by 40 is 1099511627776, which does not fit into 32 bits. A value cut short on its
    // way through the table would show.
    CHECK(list->setInt("count", int64_t(1) << 40));
    CHECK(list->getIntValue("count") == int64_t(1) << 40);
    int64_t integer = -1;
    CHECK(list->getInt("count", &integer) && integer == int64_t(1) << 40);
    CHECK(list->setFloat("gain", 0.25));
    CHECK(list->getFloatValue("gain") == 0.25);
    double real = -1;
    CHECK(list->getFloat("gain", &real) && real == 0.25);
    // A missing name reads as 0, just like a stored zero. Only getFloat, with its bool, can tell
    // the two apart.
    CHECK(list->getFloatValue("missing") == 0.0);

    char text[16];
    std::strcpy(text, "Lead");
    CHECK(list->setString("name", text));
    std::strcpy(text, "XXXX"); // the list kept a copy
    CHECK(list->getString("name") && std::strcmp(list->getString("name"), "Lead") == 0);
    // Asking for the wrong type converts nothing: the value getter answers 0, and getInt answers
    // false and leaves the caller's variable at 7.
    CHECK(list->getIntValue("name") == 0);
    integer = 7;
    CHECK(!list->getInt("name", &integer) && integer == 7);
    CHECK(list->getString("count") == nullptr);

    // A set replaces whatever the entry held.
    CHECK(list->setInt("gain", 3));
    CHECK(list->contains("gain"));
    real = 9;
    CHECK(!list->getFloat("gain", &real) && real == 9);

    CHECK(list->setInt("gone", 1));
    CHECK(list->remove("gone"));
    CHECK(!list->remove("gone"));
    CHECK(!list->contains("gone"));

    ComponentList mine;
    // Three entries remain: count, gain and name. The removed one is not counted, and gain is
    // there once, as the integer that replaced the float.
    CHECK(list->copyTo(&mine) == 3);
    CHECK(mine.received.size() == 3);
    if (mine.received.size() == 3) {
        CHECK(mine.received[0] == "int count=1099511627776");
        CHECK(mine.received[1] == "int gain=3");
        CHECK(mine.received[2] == "string name=Lead");
    }
    auto* other = make<FAttributeListInterface>(host);
    // The same copy into a list made by the host gives the same count. The second list has its own
    // reference and is released separately.
    CHECK(other && list->copyTo(other) == 3);
    if (other) {
        CHECK(other->getIntValue("gain") == 3);
        CHECK(other->release() == 0);
    }
    CHECK(list->release() == 0);
}

void paths(const HostAbiServices& host)
{
    auto* path = make<FPathInterface>(host);
    CHECK(path != nullptr);
    if (!path)
        return;
    checkWrappingFaces(path);

    const std::string folder = host.folder;
    const std::string file = folder + "/take.txt";
    CHECK(path->setFullPath(file.c_str(), 0) == 0);
    // Eight bytes longer than the capacity the host may fill, so that a write past that limit can
    // be detected further down.
    char buffer[kHostTextCapacity + 8];
    CHECK(path->getFullPath(buffer) == 0 && file == buffer);
    CHECK(path->getName(buffer) == 0 && std::strcmp(buffer, "take.txt") == 0);
    // Only the beginning is compared, so it does not matter whether the answer ends with a
    // separator.
    CHECK(path->getFolder(buffer) == 0 && std::string(buffer).find(folder) == 0);
    int32_t kind = -1;
    CHECK(path->getKind(&kind) == 0 && kind == 0);

    FHostFileTypeRecord type = {};
    type.macType = 0x54455854; // 'TEXT'
    std::strcpy(type.extension, "txt");
    std::strcpy(type.description, "Plain text");
    CHECK(path->setFileType(&type) == 0);
    FHostFileTypeRecord back;
    // Filled with a pattern first, so that bytes the host leaves unwritten become visible. The
    // extension must come back padded with zeros to 8 bytes, and the last byte of the description
    // must be zero.
    std::memset(&back, 0x55, sizeof back);
    CHECK(path->getFileType(&back) == 0);
    CHECK(back.macType == 0x54455854);
    CHECK(std::memcmp(back.extension, "txt\0\0\0\0\0", 8) == 0);
    CHECK(std::strcmp(back.description, "Plain text") == 0 && back.description[63] == 0);

    // The second argument is the kind, 1 for a folder and 0 for a file, as getKind reports. After
    // going down and up again, setting the name restores the original full path.
    CHECK(path->descend("Sub", 1) == 0);
    CHECK(path->getKind(&kind) == 0 && kind == 1);
    CHECK(path->getName(buffer) == 0 && std::strcmp(buffer, "Sub") == 0);
    CHECK(path->ascend() == 0);
    CHECK(path->setName("take.txt") == 0);
    CHECK(path->getFullPath(buffer) == 0 && file == buffer);

    // A name too long for the buffer is not copied; nothing past the buffer is touched.
    const std::string longName(1500, 'n');
    CHECK(path->setName(longName.c_str()) == 0);
    std::memset(buffer, 'x', sizeof buffer);
    // The length limit applies to reading, not to storing: setName accepted the long name, while
    // getName and getFullPath answer 1 and leave an empty string.
    CHECK(path->getName(buffer) == 1);
    CHECK(buffer[0] == 0 && buffer[kHostTextCapacity] == 'x');
    CHECK(path->getFullPath(buffer) == 1 && buffer[0] == 0);
    CHECK(path->setName(nullptr) == 2);
    CHECK(path->release() == 0);

    // The host's own path, wrapped by its converter: renaming reaches the host's object.
    CHECK(host.hostPath->setName("renamed") == 0);
    CHECK(host.hostPath->getName(buffer) == 0 && std::strcmp(buffer, "renamed") == 0);
}

void fileSystem(const HostAbiServices& host)
{
    auto* fs = make<FFileSystemInterface>(host);
    CHECK(fs != nullptr);
    if (!fs)
        return;
    checkServiceFaces(fs);

    auto* path = make<FPathInterface>(host);
    const std::string folder = host.folder;
    path->setFullPath((folder + "/data.bin").c_str(), 0);
    // Neither 0 nor 1, so the checks show that exists really writes the flag.
    uint8_t flag = 9;
    CHECK(fs->exists(path, &flag) == 0 && flag == 0);
    FStreamInterface* stream = reinterpret_cast<FStreamInterface*>(1);
    CHECK(fs->openFile(path, 0, &stream) == 1 && stream == nullptr); // not there yet

    CHECK(fs->createFile(path, 2, &stream) == 0 && stream != nullptr);
    if (stream) {
        // Leaves the stream with its single reference. closeFile takes that one over at the end of
        // the block, so no release follows there.
        checkWrappingFaces(stream);
        int32_t done = -1;
        CHECK(stream->write("hello world", 11, &done) == 0 && done == 11);
        int64_t position = -1;
        CHECK(stream->tell(&position) == 0 && position == 11);
        CHECK(stream->tell(nullptr) == 1);
        // The write left the position at 11. Seeking to 6 makes the next read return the last five
        // bytes, after which the position is at the end again.
        CHECK(stream->seek(6, 0, &position) == 0 && position == 6);
        char read[16] = {};
        CHECK(stream->read(read, 5, &done) == 0 && done == 5 && std::memcmp(read, "world", 5) == 0);
        CHECK(stream->read(read, 5, &done) == 0 && done == 0); // at the end: still 0
        // Mode 2 counts from the end: 11 - 5 = 6. Mode 1 in the next check counts from the current
        // position, and 6 - 20 lies before the start, so it is refused.
        CHECK(stream->seek(-5, 2, &position) == 0 && position == 6);
        CHECK(stream->seek(-20, 1, &position) == 1);
        CHECK(stream->seek(0, 77, &position) == 0 && position == 0); // other modes from the start
        CHECK(stream->read(read, -1, &done) == 2);
        CHECK(fs->closeFile(stream) == 0);
    }
    CHECK(fs->exists(path, &flag) == 0 && flag == 1);

    CHECK(fs->openFile(path, 0, &stream) == 0 && stream != nullptr);
    if (stream) {
        char read[16] = {};
        int32_t done = 0;
        // Asking for more than the file holds is not an error. The result is 0 and the byte count
        // says how much came, here 11 of 16.
        CHECK(stream->read(read, 16, &done) == 0 && done == 11 && std::memcmp(read, "hello world", 11) == 0);
        int32_t written = -1;
        CHECK(stream->write("x", 1, &written) == 1); // opened for reading only
        CHECK(fs->closeFile(stream) == 0);
    }

    // The rename also changes the path object, so the same object can be used for the next
    // operation.
    CHECK(fs->renameFile(path, "data2.bin") == 0);
    char buffer[kHostTextCapacity];
    CHECK(path->getName(buffer) == 0 && std::strcmp(buffer, "data2.bin") == 0);
    // The new name must be a single name. One with a separator would lead into another folder and
    // is refused.
    CHECK(fs->renameFile(path, "a/b") == 1);

    auto* target = make<FPathInterface>(host);
    target->setFullPath((folder + "/moved.bin").c_str(), 0);
    CHECK(fs->moveFile(path, target, true) == 0);
    // After the move the path object follows the file and names the same place as the target. That
    // is why removing the file through one of them makes the removal through the other fail.
    CHECK(path->getName(buffer) == 0 && std::strcmp(buffer, "moved.bin") == 0);
    CHECK(fs->exists(target, &flag) == 0 && flag == 1);
    CHECK(fs->moveFile(path, target, false) == 1); // the target exists
    CHECK(fs->removeFile(path) == 0);
    CHECK(fs->removeFile(target) == 1);
    CHECK(fs->exists(target, &flag) == 0 && flag == 0);

    std::strcpy(buffer, "Take 1/2*?");
    CHECK(fs->makeValidName(buffer) == 0 && std::strcmp(buffer, "Take 1_2__") == 0);
    // The answer tells whether something was changed: 0 for a corrected name, 1 for one that was
    // already valid and stays as it is.
    CHECK(fs->makeValidName(buffer) == 1 && std::strcmp(buffer, "Take 1_2__") == 0);
    std::memset(buffer, 'n', sizeof buffer); // no terminator within the buffer
    // The host reads at most the capacity and sets the terminator in the last place, which leaves
    // one character fewer than the buffer holds.
    CHECK(fs->makeValidName(buffer) == 0 && std::strlen(buffer) == size_t(kHostTextCapacity) - 1);

    FPathInterface* fromUrl = nullptr;
    CHECK(fs->pathFromUrl("file:///tmp/My%20Song.wav", &fromUrl) == 0 && fromUrl != nullptr);
    if (fromUrl) {
        CHECK(fromUrl->getFullPath(buffer) == 0 && std::strcmp(buffer, "/tmp/My Song.wav") == 0);
        CHECK(fromUrl->release() == 0);
    }
    // A decoded zero would cut the path short: refused, nothing out.
    fromUrl = reinterpret_cast<FPathInterface*>(1);
    CHECK(fs->pathFromUrl("file:///tmp/safe.wav%00.evil", &fromUrl) == 1 && fromUrl == nullptr);
    // Decoding runs once. The %25 becomes a percent sign and the 00 after it stays ordinary text,
    // so the result contains the three characters %00 and no zero byte.
    CHECK(fs->pathFromUrl("file:///tmp/zero%2500.wav", &fromUrl) == 0 && fromUrl != nullptr);
    if (fromUrl) {
        CHECK(fromUrl->getFullPath(buffer) == 0 && std::strcmp(buffer, "/tmp/zero%00.wav") == 0);
        CHECK(fromUrl->release() == 0);
    }
    // The host's dialogs run headless here, so every dialog is cancelled.
    FPathInterface* chosen = reinterpret_cast<FPathInterface*>(1);
    const FHostFileTypeRecord wave{0x57415645, "wav", "Wave File"};
    CHECK(fs->chooseFile(false, "Open", &wave, &chosen) == 1 && chosen == nullptr);
    CHECK(fs->chooseFile(true, "Save", &wave, &chosen) == 1 && chosen == nullptr);
    // Answers 2 and not the 1 of a cancelled dialog: the missing record is noticed as a bad
    // argument.
    CHECK(fs->chooseFile(false, "Open", nullptr, &chosen) == 2 && chosen == nullptr);

    // Interfaces of the component's own making are refused and never used.
    ForeignPath foreignPath;
    ForeignStream foreignStream;
    CHECK(fs->exists(&foreignPath, &flag) == 2);
    CHECK(fs->createFile(&foreignPath, 2, &stream) == 2 && stream == nullptr);
    CHECK(fs->removeFile(&foreignPath) == 2);
    CHECK(fs->renameFile(&foreignPath, "x") == 2);
    // The first path is a valid host object, so this shows that the target is checked as well.
    CHECK(fs->moveFile(path, &foreignPath, false) == 2);
    CHECK(fs->closeFile(&foreignStream) == 2);
    CHECK(fs->exists(nullptr, &flag) == 2);
    // A host stream that the host lent is not the component's to close.
    CHECK(fs->closeFile(host.memoryStream) == 1);

    CHECK(path->release() == 0);
    CHECK(target->release() == 0);
}

void xmlWriter(const HostAbiServices& host)
{
    auto* writer = make<FXmlWriterInterface>(host);
    CHECK(writer != nullptr);
    if (!writer)
        return;
    checkWrappingFaces(writer);
    CHECK(writer->startElement("Root", 0, nullptr, nullptr, false) == 5);
    // Attaching null succeeds but leaves the writer unattached, so the calls after it still answer
    // 5 and a real stream can be attached later.
    CHECK(writer->attach(nullptr) == 0); // nothing attached
    CHECK(writer->writeText("x") == 5);
    CHECK(writer->endElement("Root") == 5);
    ForeignStream foreign;
    CHECK(writer->attach(&foreign) == 2);

    CHECK(writer->attach(host.memoryStream) == 0);
    CHECK(writer->attach(host.memoryStream) == 1);
    const char* names[] = {"name", "mode"};
    const char* values[] = {"Bass & Drums", "2"};
    // The count decides how many attributes are taken: Root gets only the first of the two. The
    // last argument tells whether the element is closed at once, as for Item, or stays open for
    // content.
    CHECK(writer->startElement("Root", 1, names, values, false) == 0);
    CHECK(writer->startElement("Item", 2, names, values, true) == 0);
    CHECK(writer->writeText("text") == 0);
    // The name must match the element that is open. The refusal leaves Root open, so the next call
    // can still end it.
    CHECK(writer->endElement("Other") == 1);
    CHECK(writer->endElement("Root") == 0);
    // A count of 1 without names is a bad argument. Nothing of it may reach the stream, because
    // the host compares the complete text afterwards.
    CHECK(writer->startElement("Bad", 1, nullptr, values, false) == 2);
    CHECK(writer->release() == 0);
}

// Turns the reader's callbacks into one string, so that their order and contents can be compared
// at once. With stopAt set, it also ends the parse from inside a callback.
struct Recorder : FXmlReaderHandler {
    std::string events;
    const char* stopAt = nullptr;
    int32_t nameAnswer = -1;

    void startElement(FXmlReaderInterface* reader, const char* name, int32_t count, const char* const* names,
                      const char* const* values) override
    {
        events += std::string("<") + name;
        for (int32_t i = 0; i < count; ++i)
            events += std::string(" ") + names[i] + "=" + values[i];
        events += ">";
        const char* current = nullptr;
        // Asks the reader from within its own callback. The name in brackets is the reader's
        // answer and not the callback's argument: for an Item inside Root, the expected strings
        // show Root.
        nameAnswer = reader->getCurrentElementName(&current);
        events += std::string("[") + (current ? current : "?") + "]";
        if (stopAt && std::strcmp(name, stopAt) == 0)
            reader->setError(1);
    }
    void endElement(FXmlReaderInterface*, const char* name) override { events += std::string("</") + name + ">"; }
    void characters(FXmlReaderInterface*, const char* text, int32_t length) override
    {
        // The text is taken by its length and not up to a terminator.
        if (length > 0)
            events += std::string(text, size_t(length));
    }
};

// Writes a document to a file of the folder and answers the path object, or null.
FPathInterface* writeDocument(const HostAbiServices& host, FFileSystemInterface* fs, const char* name,
                              const std::string& document)
{
    auto* path = make<FPathInterface>(host);
    path->setFullPath((std::string(host.folder) + "/" + name).c_str(), 0);
    FStreamInterface* stream = nullptr;
    if (fs->createFile(path, 2, &stream) != 0) {
        // On failure the path is released here, so a null answer leaves the caller nothing to
        // clean up. Otherwise the caller owns the path.
        path->release();
        return nullptr;
    }
    stream->write(document.data(), int32_t(document.size()), nullptr);
    // The document has to be closed before it is opened again for reading.
    fs->closeFile(stream);
    return path;
}

// Parses a document from a file through a new reader; answers parse's result.
int32_t parseDocument(const HostAbiServices& host, FFileSystemInterface* fs, const char* name,
                      const std::string& document, Recorder& recorder)
{
    FPathInterface* path = writeDocument(host, fs, name, document);
    CHECK(path != nullptr);
    if (!path)
        return -100;
    FStreamInterface* stream = nullptr;
    CHECK(fs->openFile(path, 0, &stream) == 0);
    auto* reader = make<FXmlReaderInterface>(host);
    // The reader keeps using the stream and the recorder until it is released, so both must
    // outlive it. The steps below follow that order: reader, stream, file, path.
    CHECK(reader->attach(stream, &recorder) == 0);
    const int32_t result = reader->parse();
    CHECK(reader->release() == 0);
    CHECK(fs->closeFile(stream) == 0);
    // The host expects the folder to be empty after the run, so each document is removed once it
    // has been parsed.
    fs->removeFile(path);
    path->release();
    return result;
}

void xmlReader(const HostAbiServices& host)
{
    auto* fs = make<FFileSystemInterface>(host);
    auto* reader = make<FXmlReaderInterface>(host);
    CHECK(reader != nullptr);
    if (!reader || !fs)
        return;
    checkWrappingFaces(reader);
    const char* name = nullptr;
    CHECK(reader->parse() == 5);
    CHECK(reader->setError(1) == 5);
    CHECK(reader->getCurrentElementName(&name) == 5);
    Recorder recorder;
    // A reader needs both a stream and a handler. Null for either is refused with 2, unlike the
    // writer, which accepts a null stream. The refusals leave the reader free for the valid attach
    // below.
    CHECK(reader->attach(nullptr, &recorder) == 2);
    CHECK(reader->attach(host.memoryStream, nullptr) == 2);
    ForeignStream foreign;
    CHECK(reader->attach(&foreign, &recorder) == 2);
    CHECK(reader->attach(host.memoryStream, &recorder) == 0);
    CHECK(reader->attach(host.memoryStream, &recorder) == 1);
    // Once attached, the question is answered even before parsing, with an empty name instead of a
    // null pointer.
    CHECK(reader->getCurrentElementName(&name) == 0 && name && *name == 0);
    CHECK(reader->release() == 0);

    Recorder whole;
    CHECK(parseDocument(host, fs, "a.xml", "<Root a=\"1\" b='x &amp; y'><Item/>text</Root>", whole) == 0);
    // Both kinds of quotes are accepted, the entity arrives as a plain ampersand, and the empty
    // element is reported with a start and an end.
    CHECK(whole.events == "<Root a=1 b=x & y>[Root]<Item>[Root]</Item>text</Root>");
    CHECK(whole.nameAnswer == 0);

    Recorder stopping;
    stopping.stopAt = "Item";
    // The error set in the start of Item becomes the result of parse. No further callback comes,
    // not even the end of Item.
    CHECK(parseDocument(host, fs, "b.xml", "<Root><Item/><Later/></Root>", stopping) == 1);
    CHECK(stopping.events == "<Root>[Root]<Item>[Root]");

    // Builds an element with 65 attributes, more than the reader accepts. It is refused as a whole
    // and the handler hears nothing, instead of receiving a shortened list.
    std::string crowded = "<Root";
    for (int i = 0; i < 65; ++i)
        crowded += " a" + std::to_string(i) + "=\"v\"";
    crowded += "/>";
    Recorder refused;
    CHECK(parseDocument(host, fs, "c.xml", crowded, refused) == 1);
    CHECK(refused.events.empty());
}

void translator(const HostAbiServices& host)
{
    auto* translator = make<FTranslatorInterface>(host);
    CHECK(translator != nullptr);
    if (!translator)
        return;
    checkServiceFaces(translator);
    CHECK(translator->reserved() == 0);
    int32_t out = 7;
    const char* document = "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
                           "<StringTable><String Key=\"Volume\"><de>Lautst&#228;rke</de></String>"
                           "<String Key=\"Pan\"><de>Panorama</de></String></StringTable>";
    // The output starts at 7, so the 0 afterwards was written by the call. The text holds two
    // tables one after the other, without an element around them.
    CHECK(translator->addTranslations(document, 0, &out) == 0 && out == 0);
    char code[3] = "??";
    // The array has room for exactly two letters and the terminator.
    CHECK(translator->getLanguage(code) == 0 && std::strcmp(code, "de") == 0);
    CHECK(translator->getLanguage(nullptr) == 0);

    char buffer[16];
    CHECK(translator->translate("Pan", buffer, sizeof buffer) == 0 && std::strcmp(buffer, "Panorama") == 0);
    // A text without a translation comes back unchanged and counts as success, so the result code
    // does not tell whether an entry was found.
    CHECK(translator->translate("Unknown words", buffer, sizeof buffer) == 0 &&
          std::strcmp(buffer, "Unknown words") == 0);
    std::strcpy(buffer, "keep");
    // Panorama has 8 letters and needs a terminator. A size of 8 gives an empty string rather than
    // a cut one, still with result 0, and 9 is just enough.
    CHECK(translator->translate("Pan", buffer, 8) == 0 && buffer[0] == 0); // needs 9 bytes
    CHECK(translator->translate("Pan", buffer, 9) == 0 && std::strcmp(buffer, "Panorama") == 0);
    // A negative size is treated like one that is too small: the buffer is emptied and the result
    // is 0. A size of 0 is a bad argument instead, and the buffer stays untouched.
    CHECK(translator->translate("Pan", buffer, -4) == 0 && buffer[0] == 0);
    std::strcpy(buffer, "keep");
    CHECK(translator->translate("Pan", buffer, 0) == 2 && std::strcmp(buffer, "keep") == 0);
    CHECK(translator->translate(nullptr, buffer, 16) == 2);
    CHECK(translator->translate("Pan", nullptr, 16) == 2);
    CHECK(translator->translate("", buffer, 16) == 0 && buffer[0] == 0);
}

void streamFromHost(const HostAbiServices& host)
{
    // The converter's stream object: one reference, released last; the host's stream
    // stays open.
    int64_t position = -1;
    // The position is above 0 because the XML writer has already written to this stream.
    CHECK(host.memoryStream->tell(&position) == 0 && position > 0);
    // The answer 0 also shows that the writers and readers attached earlier kept no reference to
    // the stream object.
    CHECK(host.memoryStream->release() == 0);
    CHECK(host.hostPath->release() == 0);
}

} // namespace

// Exported with C linkage, so the host can find the function under its plain name with dlsym. The
// report is cleared first, because check appends to its text and raises its counters.
extern "C" __attribute__((visibility("default"))) int32_t runHostAbiComponent(const HostAbiServices* services,
                                                                               HostAbiReport* report)
{
    gReport = report;
    report->checks = 0;
    report->failures = 0;
    report->text[0] = 0;
    attributeLists(*services);
    paths(*services);
    fileSystem(*services);
    xmlWriter(*services);
    xmlReader(*services);
    translator(*services);
    // Has to stay last: it gives back the lent stream and path, which the steps before it still
    // use.
    streamFromHost(*services);
    return report->failures;
}
