/*
 * Keeps a process-wide table of the interface faces of live host objects and supplies the
 * identifiers of the host interfaces. The FHostObject base adds a face in its constructor and
 * removes it in its destructor, and fromInterface asks isLive before it casts a component's
 * pointer. Each access to the table holds its lock.
 */
#include "persistence/host/FHostObject.h"

#include <mutex>
#include <unordered_map>

namespace lumetra {

namespace {

// Components may call from their own threads, so the register is guarded.
struct FaceRegister {
    std::mutex lock;
    std::unordered_map<const void*, const uint8_t*> faces;
};

FaceRegister& faceRegister()
{
    // Leaving it allocated lets objects destroyed during static teardown still remove their faces.
    static auto* instance = new FaceRegister; // never destroyed
    return *instance;
}

} // namespace

const UniqueID& streamInterfaceID() { return interfaceIdentifier<FStreamInterface>(); }
const UniqueID& pathInterfaceID() { return interfaceIdentifier<FPathInterface>(); }
const UniqueID& xmlReaderInterfaceID() { return interfaceIdentifier<FXmlReaderInterface>(); }
const UniqueID& xmlWriterInterfaceID() { return interfaceIdentifier<FXmlWriterInterface>(); }
const UniqueID& fileSystemInterfaceID() { return interfaceIdentifier<FFileSystemInterface>(); }
const UniqueID& translatorInterfaceID() { return interfaceIdentifier<FTranslatorInterface>(); }

// The attribute list's is built from four words, most significant byte first.
const UniqueID& attributeListInterfaceID()
{
    static const UniqueID id = [] {
        UniqueID u;
        u.fromWords(0xEDBE024Bu, 0x94EB4191u, 0x9A0CE1E3u, 0x9E98018Fu);
        return u;
    }();
    return id;
}

namespace hostFaces {

void add(const void* face, const uint8_t* kind)
{
    FaceRegister& r = faceRegister();
    std::lock_guard guard(r.lock);
    r.faces[face] = kind;
}

void remove(const void* face)
{
    FaceRegister& r = faceRegister();
    std::lock_guard guard(r.lock);
    r.faces.erase(face);
}

bool isLive(const void* face, const uint8_t* kind)
{
    FaceRegister& r = faceRegister();
    std::lock_guard guard(r.lock);
    const auto found = r.faces.find(face);
    // The kind is compared by address, not by its sixteen bytes, so the caller must pass the same
    // iidBytes array that add received.
    return found != r.faces.end() && found->second == kind;
}

int32_t getLiveCount()
{
    FaceRegister& r = faceRegister();
    std::lock_guard guard(r.lock);
    return int32_t(r.faces.size());
}

} // namespace hostFaces

} // namespace lumetra
