#pragma once
// A counted object whose live instances the tests can count, to see who retains,
// releases and clones what.

#include "foundation/object/FShared.h"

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

// Registers Probe once per process, so that archives can make it by name.
void registerProbeClass();

} // namespace lumetra::test
