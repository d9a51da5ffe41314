/*
 * Keeps MIDI events in blocks of one shared pool, and the bytes of long messages in counted chunks
 * of their own. An event comes either from ordinary new or from a reserve that reserveBlocks has
 * to fill beforehand; both end in the same operator delete. A PSysexEvent shares its PSysexChunk
 * with its copies, and a chunk may lead to further ones, so length, byte access and writing walk
 * the chain. PMidiString holds whole events in a list and owns them.
 */
#include "devices/core/PMidiEvent.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FBlockPool.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {
// The two bytes of an empty message.
constexpr uint8_t kEmptyMessage[2] = {0xF0, 0xF7};

constexpr uint32_t kBlockSize =
    uint32_t(std::max({sizeof(PMidiEvent), sizeof(PSysexEvent), sizeof(PMidiString)}));

} // namespace

// --- PMidiEvent ---------------------------------------------------------------------------

FBlockPool& PMidiEvent::pool()
{
    // Blocks come from the heap on demand and the pool keeps what it reached; only the
    // reserve is made ahead, by those who need it.
    static FBlockPool* blocks = new FBlockPool(kPoolMaximumKept, kBlockSize, kPoolReserveCapacity);
    return *blocks;
}

void PMidiEvent::reserveBlocks(int32_t count) { pool().reserve(count); }

// Null when the reserve has no block to give; the ordinary pool is not tried instead.
PMidiEvent* PMidiEvent::fromReserve()
{
    void* block = pool().allocateReserved();
    // Released as any event, through the class's delete into the pool.
    return block ? ::new (block) PMidiEvent : nullptr;
}

PMidiEvent* PMidiEvent::copyFromReserve(const PMidiEvent& event)
{
    // Exact types only: a PMidiString is turned away, since copying it would make a new list and
    // clone its events outside the reserve.
    const bool plain = typeid(event) == typeid(PMidiEvent);
    if (!plain && typeid(event) != typeid(PSysexEvent))
        return nullptr;
    void* block = pool().allocateReserved();
    if (!block)
        return nullptr;
    if (plain)
        return ::new (block) PMidiEvent(event);
    return ::new (block) PSysexEvent(static_cast<const PSysexEvent&>(event));
}

void* PMidiEvent::operator new(size_t size)
{
    if (size > kBlockSize)
        return ::operator new(size);
    void* block = pool().allocate();
    if (!block)
        throw std::bad_alloc();
    return block;
}

void PMidiEvent::operator delete(void* block, size_t size)
{
    if (!block)
        return;
    // Has to make the same size test as operator new, or a heap block would land in the pool or
    // the other way round.
    if (size > kBlockSize)
        ::operator delete(block);
    else
        pool().free(block);
}

// Copies the chunk pointer without counting it; the PSysexEvent copy constructor adds the
// reference.
PMidiEvent::PMidiEvent(const PMidiEvent& other)
    : PEvent(other), chunk_(other.chunk_), status_(other.status_), data1_(other.data1_), data2_(other.data2_),
      data3_(other.data3_), noteExtra_(other.noteExtra_), arrival_(other.arrival_)
{
}

// --- PSysexChunk --------------------------------------------------------------------------

PSysexChunk::PSysexChunk(const PSysexChunk& other) : FThreadShared(other), bytes_(other.bytes_), next_(other.next_)
{
    bytes_.setGrowthStep(kGrowthStep);
}

PSysexChunk* PSysexChunk::last()
{
    PSysexChunk* chunk = this;
    while (chunk->next_)
        chunk = chunk->next_;
    return chunk;
}

bool PSysexChunk::setData(const uint8_t* bytes, int32_t length, int32_t limit)
{
    if (!bytes)
        return false;
    // Without a length the message ends at the first 0xF7 within limit bytes, that byte included:
    // F0 01 F7 gives 2 + 1 = 3. No 0xF7 there means false.
    if (length < 1) {
        const uint8_t* end = std::find(bytes, bytes + std::max(limit, 0), uint8_t(0xF7));
        if (end == bytes + std::max(limit, 0))
            return false;
        length = int32_t(end - bytes) + 1;
    }
    bytes_.setCapacity(uint32_t(length));
    return bytes_.append(bytes, uint32_t(length));
}

bool PSysexChunk::overwrite(const uint8_t* bytes, int32_t length)
{
    // Works only within the present capacity and never asks for more; later chunks in the chain
    // stay as they are.
    if (!bytes || length < 0 || uint32_t(length) > bytes_.getCapacity())
        return false;
    if (length > 0)
        std::memcpy(bytes_.getData(), bytes, size_t(length));
    return bytes_.setLength(uint32_t(length));
}

bool PSysexChunk::appendByte(uint8_t byte) { return last()->bytes_.appendByte(byte); }

bool PSysexChunk::append(const uint8_t* bytes, int32_t length)
{
    if (length <= 0)
        return length == 0;
    return last()->bytes_.append(bytes, uint32_t(length));
}

int32_t PSysexChunk::getLength() const
{
    int64_t total = 0;
    for (const PSysexChunk* chunk = this; chunk; chunk = chunk->next_)
        total += chunk->bytes_.getLength();
    // Summed in 64 bits and capped, so that a long chain cannot turn into a negative length.
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

// With chunks of 4 and 3 bytes, index 5 becomes 1 in the second. Outside the chain the answer is
// 0, which a stored zero byte gives too.
uint8_t PSysexChunk::getByte(int32_t index) const
{
    if (index < 0)
        return 0;
    uint32_t at = uint32_t(index);
    for (const PSysexChunk* chunk = this; chunk; chunk = chunk->next_) {
        if (at < chunk->bytes_.getLength())
            return chunk->bytes_.getData()[at];
        at -= chunk->bytes_.getLength();
    }
    return 0;
}

bool PSysexChunk::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t length = getLength();
    if (!stream || !stream->writeInt32(length) || !stream->writeInt32(length))
        return false;
    // The chunks go out as one run, so a chain comes back from read as a single chunk.
    for (const PSysexChunk* chunk = this; chunk; chunk = chunk->next_)
        if (chunk->bytes_.getLength() && !stream->writeBytes(chunk->bytes_.getData(), chunk->bytes_.getLength()))
            return false;
    return true;
}

bool PSysexChunk::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t length = 0;
    int32_t repeated = 0;
    if (!stream || !stream->readInt32(length) || !stream->readInt32(repeated) || length < 0)
        return false;
    // The stored length is not trusted: the buffer grows only by what was actually read.
    bytes_.clear();
    bytes_.setCapacity(0);
    uint8_t piece[4096];
    // 10000 bytes arrive in pieces of 4096, 4096 and 1808; a short stream fails at the piece it
    // cannot fill.
    for (int32_t left = length; left > 0;) {
        const int32_t n = std::min<int32_t>(left, int32_t(sizeof piece));
        if (!stream->readBytes(piece, n) || !bytes_.append(piece, uint32_t(n)))
            return false;
        left -= n;
    }
    bytes_.setCapacity(uint32_t(length));
    return true;
}

// --- PSysexEvent --------------------------------------------------------------------------

PSysexEvent::PSysexEvent(const uint8_t* bytes, int32_t length) : PSysexEvent() { setData(bytes, length); }

PSysexEvent::PSysexEvent(PSysexChunk* chunk) : PSysexEvent()
{
    chunk_ = chunk;
    if (chunk_)
        chunk_->retain();
}

// Both events now point to the same chunk, so a byte appended through one shows in the other.
PSysexEvent::PSysexEvent(const PSysexEvent& other) : PMidiEvent(other)
{
    if (chunk_)
        chunk_->retain();
}

PSysexEvent::~PSysexEvent()
{
    if (chunk_)
        chunk_->release();
}

bool PSysexEvent::ensureChunk()
{
    if (!chunk_)
        chunk_ = new (std::nothrow) PSysexChunk();
    return chunk_ != nullptr;
}

bool PSysexEvent::setData(const uint8_t* bytes, int32_t length) { return ensureChunk() && chunk_->setData(bytes, length); }

bool PSysexEvent::appendByte(uint8_t byte) { return ensureChunk() && chunk_->appendByte(byte); }

bool PSysexEvent::append(const uint8_t* bytes, int32_t length) { return ensureChunk() && chunk_->append(bytes, length); }

const uint8_t* PSysexEvent::getData() const
{
    // Answers the first chunk's own bytes; without any, the two-byte empty message, so a missing
    // chunk never gives null.
    return chunk_ && chunk_->getOwnLength() > 0 ? chunk_->getData() : kEmptyMessage;
}

// --- PMidiString --------------------------------------------------------------------------

PMidiString::PMidiString() : events_(new CmLinkedList())
{
    // The list does not count what it holds while the string lives; the string does.
    events_->setOwnershipMode(CmContainer::kModeNone);
}

PMidiString::PMidiString(const PMidiString& other) : PMidiEvent(other), events_(new CmLinkedList())
{
    events_->setOwnershipMode(CmContainer::kModeNone);
    // Every event is cloned, so the two strings never release the same object; a cloned sysex
    // event still shares its chunk.
    for (int32_t i = 0; i < other.getCount(); ++i)
        if (PMidiEvent* event = other.getEvent(i))
            addEvent(static_cast<PMidiEvent*>(event->clone()));
}

PMidiString::~PMidiString()
{
    // Ownership is switched on first so that removeAll releases the events; with the mode left at
    // none they would only be unlinked.
    events_->setOwnershipMode(CmContainer::kModeOwned);
    events_->removeAll();
    events_->release();
}

int32_t PMidiString::getCount() const { return events_->getCount(); }

PMidiEvent* PMidiString::getEvent(int32_t index) const { return static_cast<PMidiEvent*>(events_->at(index)); }

// On true the caller's reference has passed to the string, without being counted again.
bool PMidiString::addEvent(PMidiEvent* event) { return event && events_->addLast(event); }

// The string's reference goes to the caller, who has to release the event.
PMidiEvent* PMidiString::removeFirst() { return static_cast<PMidiEvent*>(events_->removeFirst()); }

void registerMidiEventClasses()
{
    registerClass<PMidiEvent>(PEvent::classRecord(), &createDefaultInstance<PMidiEvent>);
    registerClass<PSysexChunk>(FThreadShared::classRecord(), &createDefaultInstance<PSysexChunk>);
    registerClass<PSysexEvent>(PMidiEvent::classRecord(), &createDefaultInstance<PSysexEvent>);
    registerClass<PMidiString>(PMidiEvent::classRecord(), &createDefaultInstance<PMidiString>);
}

} // namespace lumetra
