#pragma once
// Cyclic numeric identifiers, and the registered record that pairs one with a target.

#include "foundation/object/CmObject.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

// Hands out lowest + 1, lowest + 2, ... up to highest - 1, then lowest, and so on; highest
// itself is never answered. Identifiers are not reused before the cycle wraps. Safe to use
// from any thread.
class FIDSet : public CmObject {
    LUMETRA_DECLARE_CLASS(FIDSet, CmObject)
public:
    explicit FIDSet(int32_t lowest = 0, int32_t highest = INT32_MAX);
    FIDSet(const FIDSet& other);
    FIDSet& operator=(const FIDSet&) = delete;

    CmObject* clone() const override { return new FIDSet(*this); }

    int32_t nextID();
    // Does nothing: an identifier comes round again only when the cycle wraps.
    void releaseID(int32_t identifier);

    int32_t getLowest() const { return lowest_; }
    int32_t getHighest() const { return highest_; }

    // The process-wide set (1000 to 0x7FFFFFFF) that numbers the FReceivers.
    static FIDSet& getReceiverIDs();

private:
    int32_t lowest_;
    int32_t highest_;
    std::atomic<int32_t> current_;
};

// A target object under an identifier from the process-wide receiver set. The target is
// not retained. Ordered by identifier; equal only to itself.
class FReceiver : public CmObject {
    LUMETRA_DECLARE_CLASS(FReceiver, CmObject)
public:
    explicit FReceiver(CmObject* target = nullptr);
    // An identifier names one record.
    FReceiver(const FReceiver&) = delete;
    FReceiver& operator=(const FReceiver&) = delete;
    ~FReceiver() override;

    int32_t getID() const { return identifier_; }
    CmObject* getTarget() const { return target_; }

    // By identifier (signed) against another receiver; by address against anything else.
    int32_t compare(const CmObject* other) const override;

private:
    int32_t identifier_;
    CmObject* target_;
};

} // namespace lumetra
