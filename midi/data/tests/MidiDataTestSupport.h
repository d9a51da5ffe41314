#pragma once
// Round trips through the binary object archive, with optional class records written
// first so that a test can store what an older version of a class wrote.

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace lumetra::test {

// The bytes of one archive run in which `write` stores what it likes; the records are
// written first (an older version of a class is an FClass of the same name).
inline std::vector<uint8_t> archiveBytes(const std::function<bool(FArchive&)>& write,
                                         std::initializer_list<const FClass*> records = {})
{
    FArchive::runResetHooks();
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        for (const FClass* record : records)
            archive.writeClass(record);
        if (!write(archive))
            return {};
    }
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

inline std::vector<uint8_t> storeObject(CmObject* object, std::initializer_list<const FClass*> records = {})
{
    return archiveBytes([object](FArchive& archive) { return archive.writeObject(object, true); }, records);
}

// Reads the stored objects in order through `read`, inside one archive.
inline void readArchive(std::vector<uint8_t> bytes, const std::function<void(FArchive&)>& read)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    {
        FBinaryArchive archive(&stream, false);
        read(archive);
    }
}

// The first stored object behind `records` class records, of the expected class; the
// caller releases it.
template <class T>
T* loadObject(const std::vector<uint8_t>& bytes, const char* className, int32_t records = 0)
{
    CmObject* object = nullptr;
    readArchive(bytes, [&](FArchive& archive) {
        for (int32_t i = 0; i < records; ++i)
            if (!archive.readClass())
                return;
        object = archive.readObject(className, true);
    });
    auto* typed = dynamic_cast<T*>(object);
    if (!typed && object)
        object->release();
    return typed;
}

} // namespace lumetra::test
