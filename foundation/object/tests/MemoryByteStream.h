/*
 * An in-memory stream and a minimal archive let serialization code run in tests without files.
 * Writes append to one vector and reads walk the same vector from their own offset, so a test can
 * write values and read them back, or preload bytes. The archive passes strings through to the
 * stream and answers false or null for objects and classes.
 */
#pragma once
// Test doubles: a byte stream over a vector, and an archive that has only a stream (object
// records belong to the persistence layer's archives).

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra::testing {

class MemoryByteStream : public FByteStream {
public:
    MemoryByteStream() = default;
    explicit MemoryByteStream(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    int64_t read(void* buffer, int64_t count) override
    {
        // A request is cut to what is left: with 10 bytes and position 8, asking for 4 copies 2.
        // At position 10 the result is 0 and nothing moves.
        const int64_t n = std::min<int64_t>(count, int64_t(bytes.size()) - position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes.data() + position, size_t(n));
        position += n;
        return n;
    }

    int64_t write(const void* buffer, int64_t count) override
    {
        // The limit counts everything the vector holds, preloaded bytes included. With a limit of
        // 10 and 8 bytes held, writing 5 appends 2 and returns 2; the next write returns 0.
        if (writeLimit >= 0)
            count = std::min<int64_t>(count, writeLimit - int64_t(bytes.size()));
        if (count <= 0)
            return 0;
        const auto* p = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }

    std::vector<unsigned char> bytes;
    // Moved by reads alone, so written bytes can be read from the start without a rewind.
    int64_t position = 0;
    int64_t writeLimit = -1; // a full medium after this many bytes; -1 for none
};

class StreamOnlyArchive : public FArchive {
public:
    StreamOnlyArchive(FByteStream* stream, bool writing) : FArchive(stream, writing) {}
    CmObject* readSharedObject(const char*) override { return nullptr; }
    bool writeSharedObject(CmObject*) override { return false; }
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char*, bool) override { return nullptr; }
    bool writeContents(CmObject*) override { return false; }
    bool readContents(CmObject*) override { return false; }
    bool writeString(const CmStr&) override;
    bool readString(CmStr&) override;
    bool writeClass(const FClass*) override { return false; }
    const FClass* readClass() override { return nullptr; }
};

} // namespace lumetra::testing

#include "foundation/text/CmStr.h"

namespace lumetra::testing {
// Defined below the include because calling a member of CmStr needs its complete type.
inline bool StreamOnlyArchive::writeString(const CmStr& text) { return text.write(*this); }
inline bool StreamOnlyArchive::readString(CmStr& text) { return text.read(*this); }
} // namespace lumetra::testing
