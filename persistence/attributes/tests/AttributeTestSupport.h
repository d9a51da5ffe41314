#pragma once
// A counted object whose live instances the tests can count, to see who retains,
// releases and clones what.

#include "foundation/object/FShared.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace lumetra::test {

class Probe : public FShared {
    LUMETRA_DECLARE_CLASS(Probe, FShared)
public:
    Probe() { ++alive; }
    explicit Probe(int32_t v) : value(v) { ++alive; }
    Probe(const Probe& other) : FShared(other), value(other.value) { ++alive; }
    ~Probe() override { --alive; }
    CmObject* clone() const override { return new Probe(*this); }

    // int32 value.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    static inline int32_t alive = 0;
    static inline bool failReads = false;
    int32_t value = 0;
};

using Bytes = std::vector<uint8_t>;

// Big-endian bytes for hand-built stored forms.
struct Builder {
    Bytes bytes;
    Builder& u16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Builder& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }
    Builder& i64(int64_t v)
    {
        return u32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32)).u32(static_cast<uint32_t>(v));
    }
    Builder& text(const char* s) // a stored string: length with the zero, the bytes
    {
        const size_t n = std::strlen(s) + 1;
        u32(static_cast<uint32_t>(n));
        bytes.insert(bytes.end(), s, s + n);
        return *this;
    }
    Builder& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// Registers Probe once per process, so that archives can make it by name.
void registerProbeClass();

} // namespace lumetra::test
