/*
 * Connects device ports and lets threads send through them while another thread rewires them. Each
 * link is kept at both ends: connect and disconnect act on the calling side and tell the other
 * through attach and detach, which do not call back. Senders walk the partners inside a read
 * section without taking a lock; a change swaps in the new partner or array first, then waits
 * until sections that began earlier have ended, and only then frees the old array. Saved
 * connections are kept as port and device names and looked up again in the studio on loading.
 */
#include "devices/core/PPort.h"

#include <cstdlib>
#include <new>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef __linux__
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "foundation/messaging/FIDSet.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

namespace {

// Returns the pointer by reference so that resetIdentifiers can put a new set in its place.
FIDSet*& identifierSet()
{
    static FIDSet* set = new FIDSet(0, 0x7FFFFFFF);
    return set;
}

// Read sections. Every thread that sends gets a slot: the change epoch its outermost
// section entered in (0 while outside). A writer swaps the partners in, starts a new
// epoch, makes both visible to every thread at once (a process-wide barrier), then waits
// for each slot that entered in an earlier epoch to leave: a section entered later loads
// the new partners. Slots are never freed; a thread that ends gives its slot back for the
// next one.
using portsections::ReaderSlot;
using portsections::tSlot;

struct ReaderRegistry {
    std::mutex lock;
    std::vector<ReaderSlot*> slots;
    // Without the kernel's expedited barrier, readers fence themselves.
    bool expeditedBarrier = false;

    ReaderRegistry()
    {
#ifdef __linux__
        // The query gives a negative number on a kernel without the call, which would pass a plain
        // bit test, hence the check for > 0. The expedited command has to be registered by the
        // process before its first use.
        const long supported = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0);
        if (supported > 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
            syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0)
            expeditedBarrier = true;
#endif
    }

    // Reuses a slot that an ended thread gave back, or adds a new one. The list is guarded by the
    // lock, but SlotReturn clears the taken mark without it, so the mark is claimed by an atomic
    // exchange.
    ReaderSlot* take()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (ReaderSlot* slot : slots) {
            bool expected = false;
            if (slot->taken.compare_exchange_strong(expected, true))
                return slot;
        }
        auto* slot = new ReaderSlot;
        // The resting value tells the reader how to enter: 0 when the writer's barrier does the
        // ordering, kFenced when the reader has to issue a fence of its own.
        slot->entered.store(expeditedBarrier ? 0 : portsections::kFenced);
        slot->taken.store(true);
        slots.push_back(slot);
        return slot;
    }

    // Whether a thread other than the calling one holds a slot. One that takes its first
    // slot later does so under the lock, after what the caller changed before asking.
    bool othersHoldSlots()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const ReaderSlot* slot : slots)
            if (slot != tSlot && slot->taken.load(std::memory_order_acquire))
                return true;
        return false;
    }

    void barrier() const
    {
#ifdef __linux__
        if (expeditedBarrier) {
            syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0);
            return;
        }
#endif
        // Pairs with the full fence that a reader with a kFenced slot issues on entering.
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
};

ReaderRegistry& readers()
{
    // Kept on the heap and never destroyed, so ports and threads that end late in the process can
    // still reach it.
    static ReaderRegistry* registry = new ReaderRegistry();
    return *registry;
}

// What a thread points at before its first section.
constinit ReaderSlot unregisteredSlot{portsections::kUnregistered};

// Gives the slot back when the thread ends. A section after that (from another
// thread-local destructor) takes a slot that stays taken.
struct SlotReturn {
    // Runs at thread end. The slot itself stays in the list, since a writer may still be looking
    // at it; only the taken mark is cleared, with release order, so the next owner sees what this
    // thread wrote before.
    ~SlotReturn()
    {
        if (tSlot != &unregisteredSlot)
            tSlot->taken.store(false, std::memory_order_release);
        tSlot = &unregisteredSlot;
    }
};
thread_local SlotReturn tSlotReturn;
// Whether this thread's return record was made; it is never touched again after.
thread_local bool tSlotReturnMade = false;

const FClassAllowList& portArchiveAllowList()
{
    static const FClassAllowList list{"PInput", "POutput", "PMultiInput", "PMultiOutput", "CmString"};
    return list;
}

} // namespace

constinit thread_local portsections::ReaderSlot* portsections::tSlot = &unregisteredSlot;
// Starts at 1: a slot's 0 means outside.
constinit std::atomic<uint64_t> portsections::changeEpoch{1};

// Takes the registry lock and may allocate, so a time-critical thread should have done this before
// it first sends; enrolCallingThread serves that purpose.
portsections::ReaderSlot& portsections::takeSlot()
{
    tSlot = readers().take();
    if (!tSlotReturnMade) {
        tSlotReturnMade = true;
        (void)&tSlotReturn; // makes the thread's return record exist
    }
    return *tSlot;
}

void portsections::prepare() { (void)readers(); }

// Handles entry for a thread without a slot, for an outermost section and for a nested one. The
// returned entry holds the value the slot had before, so 0 or kFenced in it marks the outermost
// section. A nested entry leaves the slot as it is: the older epoch must stand, because the outer
// section may still use partners loaded under it.
PPort::ReadSection::Entry PPort::ReadSection::enterOtherwise(ReaderSlot* slot, uint64_t entered)
{
    if (entered == portsections::kUnregistered) {
        slot = &portsections::takeSlot();
        entered = slot->entered.load(std::memory_order_relaxed);
    }
    // A newly taken slot also arrives here, as its value was read again above.
    if (entered == 0 || entered == portsections::kFenced) {
        slot->entered.store(portsections::changeEpoch.load(std::memory_order_relaxed),
                             std::memory_order_relaxed);
        // The epoch must be visible before the partners are loaded, or a writer could miss this
        // section. With the expedited barrier the writer forces that order on running threads, so
        // stopping the compiler from reordering is enough; otherwise the processor needs a real
        // fence.
        if (entered == portsections::kFenced)
            std::atomic_thread_fence(std::memory_order_seq_cst);
        else
            std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    return Entry{slot, entered};
}

// --- PPort ---------------------------------------------------------------------------------

PPort::PPort() = default;

PPort::PPort(PDevice* owner, const char* name)
    : GModel(name), owner_(owner), identifier_(identifierSet()->nextID()), portName_(name)
{
}

// The copy has the same owner, names and flags but an identifier of its own. It starts
// unregistered, and the connections are not copied here.
PPort::PPort(const PPort& other)
    : GModel(other),
      owner_(other.owner_),
      identifier_(identifierSet()->nextID()),
      ownerWord_(other.ownerWord_),
      flags_(other.flags_ & ~kRegistered),
      portName_(other.portName_)
{
}

// Another thread may have loaded this port as a partner just before it was unlinked; the wait
// keeps the object alive until such sections end.
PPort::~PPort() { waitForReaders(); }

void PPort::resetIdentifiers()
{
    delete identifierSet();
    identifierSet() = new FIDSet(0, 0x7FFFFFFF);
}

const FClassFilter& PPort::archiveClasses() { return portArchiveAllowList(); }

void PPort::setName(const char* name)
{
    GModel::setName(name);
    portName_ = name;
}

void PPort::setPortName(const char* name)
{
    portName_ = name;
    changed(1);
}

bool PPort::connect(PPort*)
{
    changed(1);
    return true;
}

bool PPort::disconnect(PPort*)
{
    changed(1);
    return true;
}

bool PPort::disconnectAll()
{
    changed(1);
    return true;
}

bool PPort::attach(PPort*)
{
    changed(1);
    return true;
}

bool PPort::detach(PPort*)
{
    changed(1);
    return true;
}

PPort* PPort::getConnection(int32_t) const { return nullptr; }

bool PPort::acceptsEventClass(const char*) const { return false; }

intptr_t PPort::receiveEvent(CmObject*) { return 0; }

// Goes through the virtual getConnection, so it works alike for single and multi ports.
bool PPort::isConnectedTo(const PPort* port) const
{
    const int32_t count = isConnected();
    for (int32_t i = 0; i < count; ++i)
        if (getConnection(i) == port)
            return true;
    return false;
}

// Takes the slot ahead of time, so that the thread's first send needs neither the lock nor the
// heap. A second call does nothing.
void PPort::enrolCallingThread()
{
    if (tSlot == &unregisteredSlot)
        portsections::takeSlot();
}

bool PPort::insideSection()
{
    // Besides 0, the marks from kFenced upwards also mean outside; only a value between them is an
    // epoch.
    const uint64_t entered = tSlot->entered.load(std::memory_order_relaxed);
    return entered != 0 && entered < portsections::kFenced;
}

// Returns once no other thread is inside a section that began before this call. The caller must
// have swapped in the new partners already, since a section that starts during the wait is not
// waited for. The calling thread's own slot is skipped, as waiting for itself would never end.
void PPort::waitForReaders()
{
    ReaderRegistry& registry = readers();
    // If the epoch was 5, it becomes 6 and `epoch` is 6: a slot showing 5 is waited for, one
    // showing 6 is not.
    const uint64_t epoch = portsections::changeEpoch.fetch_add(1, std::memory_order_seq_cst) + 1;
    // With no other thread that sends, nothing can be inside a section: the barrier (a
    // system call that interrupts every processor this process runs on) is left out.
    if (!registry.othersHoldSlots())
        return;
    registry.barrier();
    // Inside a section that began before this change (epochs never wrap, and stay below
    // the marks of a slot outside).
    auto before = [epoch](const ReaderSlot* slot) {
        const uint64_t entered = slot->entered.load(std::memory_order_acquire);
        return entered != 0 && entered < epoch;
    };
    // The slots are collected under the lock but waited for without it, so other threads can still
    // take a slot or make changes meanwhile. The pointers stay good because slots are never freed.
    std::vector<const ReaderSlot*> inside;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const ReaderSlot* slot : registry.slots)
            if (slot != tSlot && before(slot))
                inside.push_back(slot);
    }
    // The slot is read again each time round: the wait ends when the thread leaves, and also when
    // it has left and entered again under a newer epoch.
    for (const ReaderSlot* slot : inside)
        while (before(slot))
            std::this_thread::yield();
}

// Looks the partner up by name on the opposite side of the device. An unknown studio, device or
// port is passed over silently, so loading goes on without that connection.
void PPort::restoreConnection(const CmStr& portName, const CmStr& deviceName)
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return;
    PDevice* device = studio->findDeviceByName(deviceName.text());
    if (!device)
        return;
    PPort* partner = isInput() ? device->findOutput(portName.text()) : device->findInput(portName.text());
    // The partner makes the connection, and this port learns of it through attach.
    if (partner)
        partner->connect(this);
}

namespace {

// An empty name stands for a partner without a device; it is written all the same, so the names in
// the archive stay in pairs.
const char* partnerDeviceName(const PPort* partner)
{
    PDevice* owner = partner->getOwner();
    return owner && owner->isA("PDevice") ? owner->FNode::getName().text() : "";
}

} // namespace

bool PPort::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !GModel::write(archive))
        return false;
    const int32_t count = isConnected();
    if (!stream->writeInt32(flags_) || !stream->writeInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // The count is already in the stream, so a missing partner has to fail the write: leaving
        // it out would make a reader take later data for names.
        PPort* partner = getConnection(i);
        if (!partner)
            return false;
        if (!archive.writeString(partner->getName()) || !archive.writeString(CmStr(partnerDeviceName(partner))))
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

// Restores in the order of write: base part, flags, count, then pairs of port and device name.
// Connections are made as the pairs are read, so those before a failing pair remain.
bool PPort::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !GModel::read(archive))
        return false;
    int32_t flags = 0;
    int32_t count = 0;
    if (!stream->readInt32(flags) || !stream->readInt32(count) || count < 0)
        return false;
    // Each pair takes at least two length words: a count the remaining bytes cannot hold
    // is damage, refused before any connection is made.
    if (auto* seekable = dynamic_cast<FStream*>(stream)) {
        // Measures what is left by going to the end and back, so the reading position is
        // unchanged. With 20 bytes left, a count of 3 needs at least 24 and is refused. A stream
        // that cannot seek skips this check.
        const int64_t here = seekable->tell();
        const int64_t end = seekable->seek(0, kSeekFromEnd);
        seekable->seek(here, kSeekFromStart);
        if (here >= 0 && end >= here && int64_t(count) * 8 > end - here)
            return false;
    }
    // Whether a port is registered belongs to the live object, so that bit is kept and the stored
    // one ignored; the other flags come from the archive.
    flags_ = (flags_ & kRegistered) | (flags & ~kRegistered);
    for (int32_t i = 0; i < count; ++i) {
        CmStr portName;
        CmStr deviceName;
        if (!archive.readString(portName) || !archive.readString(deviceName))
            return false;
        restoreConnection(portName, deviceName);
    }
    return archive.getError() == kArchiveNoError;
}

bool PPort::saveAttributes(FAttributes& attributes)
{
    if (!attributes.setString("Name", getName(), true) || !attributes.setInt("Flags", flags_))
        return false;
    const int32_t count = isConnected();
    for (int32_t i = 0; i < count; ++i) {
        PPort* partner = getConnection(i);
        if (!partner)
            return false;
        auto* record = new (std::nothrow) FAttributes();
        if (!record)
            return false;
        if (!record->setString("PortName", partner->getName(), true) ||
            !record->setString("DeviceName", partnerDeviceName(partner), true) ||
            !attributes.appendAttributes("Connections", record)) {
            // On failure the record is still ours and is released; after a successful append it is
            // left to the attributes.
            record->release();
            return false;
        }
    }
    return true;
}

// Missing entries are not an error: an absent name or flags entry leaves the port's present value,
// and a connection record without a port name is passed over.
bool PPort::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (attributes.getString("Name", name))
        GModel::setName(name.text());
    int32_t flags = 0;
    if (attributes.getInt32("Flags", flags))
        flags_ = (flags_ & kRegistered) | (flags & ~kRegistered);
    while (FAttributes* record = attributes.getNextAttributes("Connections")) {
        CmStr portName;
        CmStr deviceName;
        record->getString("PortName", portName);
        record->getString("DeviceName", deviceName);
        if (!portName.isEmpty())
            restoreConnection(portName, deviceName);
        // Each record fetched is released here, after its names have been copied out.
        record->release();
    }
    return true;
}

// --- Partner arrays ------------------------------------------------------------------------

PPartnerArray* PPartnerArray::make(int32_t count)
{
    // The structure already has room for one port, so only count - 1 more are added: three ports
    // take the structure plus two pointers, while 0 or 1 takes the structure alone.
    const size_t bytes = sizeof(PPartnerArray) + sizeof(PPort*) * size_t(count > 1 ? count - 1 : 0);
    void* block = std::malloc(bytes);
    if (!block)
        return nullptr;
    auto* array = new (block) PPartnerArray;
    array->count = count;
    return array;
}

// Matches the malloc in make, so an array must not be given to delete. Published arrays are
// read-only to everyone else, hence the cast.
void PPartnerArray::destroy(const PPartnerArray* array) { std::free(const_cast<PPartnerArray*>(array)); }

// --- Single ports --------------------------------------------------------------------------

void PSinglePort::setPartner(PPort* port)
{
    // The exchange comes before the wait, so new sections already find the new partner. Once this
    // returns, no other thread is still using the old one from an earlier section. Setting the
    // same partner again, or the first one, needs no wait.
    PPort* old = partner_.exchange(port, std::memory_order_acq_rel);
    if (old && old != port)
        waitForReaders();
}

PPort* PSinglePort::getConnection(int32_t) const { return loadPartner(); }

bool PSinglePort::connect(PPort* port)
{
    // The old partner's disconnect calls detach on this port, so both ends are clear before the
    // new link is made.
    if (PPort* partner = loadPartner())
        partner->disconnect(this);
    setPartner(port);
    if (port)
        port->attach(this);
    changed(1);
    return true;
}

// The far side's half of a connect: it leaves any different former partner but does not call
// attach in return, which would go round forever.
bool PSinglePort::attach(PPort* port)
{
    PPort* partner = loadPartner();
    if (partner && partner != port)
        partner->disconnect(this);
    setPartner(port);
    changed(1);
    return true;
}

bool PSinglePort::disconnect(PPort* port)
{
    // A port that is not the partner is refused without a change notice; detach, by contrast,
    // announces a change in either case.
    if (!port || port != loadPartner())
        return false;
    port->detach(this);
    setPartner(nullptr);
    changed(1);
    return true;
}

bool PSinglePort::detach(PPort* port)
{
    if (port && port == loadPartner())
        setPartner(nullptr);
    changed(1);
    return true;
}

bool PSinglePort::disconnectAll()
{
    if (PPort* partner = loadPartner()) {
        partner->detach(this);
        setPartner(nullptr);
    }
    changed(1);
    return true;
}

// --- Multi ports ---------------------------------------------------------------------------

PMultiPort::~PMultiPort()
{
    // The base destructor waits as well, but it runs only after this body, when the arrays would
    // already be gone.
    waitForReaders();
    PPartnerArray::destroy(partners_.exchange(nullptr));
    for (const PPartnerArray* earlier : retired_)
        PPartnerArray::destroy(earlier);
}

int32_t PMultiPort::isConnected() const
{
    const PPartnerArray* array = loadPartners();
    return array ? array->count : 0;
}

PPort* PMultiPort::getConnection(int32_t index) const
{
    const PPartnerArray* array = loadPartners();
    if (!array || index < 0 || index >= array->count)
        return nullptr;
    return array->ports[index];
}

// Puts a new partner array in place and disposes of the old one when nobody can be reading it.
// Null stands for no partners. Ownership of the array passes to the port.
void PMultiPort::publish(PPartnerArray* array)
{
    const PPartnerArray* old = partners_.exchange(array, std::memory_order_acq_rel);
    if (!old)
        return;
    // The wait below does not cover the calling thread itself, so freeing the array here could
    // pull it away from a visitPartners loop that led to this call.
    if (insideSection()) {
        // This thread may be walking the old array further up its stack; it stays until
        // the next change made outside a section, or until the port goes (a rare case: a
        // receiver that rewires a port while a send runs).
        retired_.push_back(old);
        return;
    }
    waitForReaders();
    PPartnerArray::destroy(old);
    for (const PPartnerArray* earlier : retired_)
        PPartnerArray::destroy(earlier);
    retired_.clear();
}

// Published arrays are never altered; a longer copy replaces them. Adding C to {A, B} publishes
// {A, B, C}. A port already present counts as success and publishes nothing. If no memory is to be
// had, the old array stays in force.
bool PMultiPort::addPartner(PPort* port)
{
    const PPartnerArray* old = loadPartners();
    const int32_t count = old ? old->count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (old->ports[i] == port)
            return true;
    PPartnerArray* array = PPartnerArray::make(count + 1);
    if (!array)
        return false;
    for (int32_t i = 0; i < count; ++i)
        array->ports[i] = old->ports[i];
    array->ports[count] = port;
    publish(array);
    return true;
}

// Publishes a shorter copy in the same order: taking B out of {A, B, C} gives at = 1 and {A, C}.
// False means the port was not a partner or the copy could not be allocated.
bool PMultiPort::removePartner(PPort* port)
{
    const PPartnerArray* old = loadPartners();
    const int32_t count = old ? old->count : 0;
    int32_t at = -1;
    for (int32_t i = 0; i < count && at < 0; ++i)
        if (old->ports[i] == port)
            at = i;
    if (at < 0)
        return false;
    PPartnerArray* array = nullptr;
    // Removing the only partner publishes null instead of an empty array.
    if (count > 1) {
        array = PPartnerArray::make(count - 1);
        if (!array)
            return false;
        for (int32_t i = 0, j = 0; i < count; ++i)
            if (i != at)
                array->ports[j++] = old->ports[i];
    }
    publish(array);
    return true;
}

bool PMultiPort::connect(PPort* port)
{
    if (!port)
        return false;
    port->attach(this);
    addPartner(port);
    changed(1);
    return true;
}

bool PMultiPort::attach(PPort* port)
{
    if (port)
        addPartner(port);
    changed(1);
    return true;
}

bool PMultiPort::disconnect(PPort* port)
{
    if (!port)
        return false;
    port->detach(this);
    removePartner(port);
    changed(1);
    return true;
}

bool PMultiPort::detach(PPort* port)
{
    removePartner(port);
    changed(1);
    return true;
}

bool PMultiPort::disconnectAll()
{
    while (PPort* first = getConnection(0)) {
        first->detach(this);
        removePartner(first);
    }
    changed(1);
    return true;
}

// --- The four kinds ------------------------------------------------------------------------

template <class Visit>
void PSinglePort::visitPartner(Visit visit)
{
    // The section spans the whole visit, so another thread that replaces the partner waits until
    // the visitor has returned.
    ReadSection section(*this);
    if (PPort* partner = loadPartner())
        visit(partner);
}

// Visits the partners in order until the visitor returns false. The array is loaded once: if a
// visitor rewires this port, the walk goes on over the old array, which publish keeps for that
// case.
template <class Visit>
void PMultiPort::visitPartners(Visit visit)
{
    ReadSection section(*this);
    if (const PPartnerArray* array = loadPartners())
        for (int32_t i = 0; i < array->count; ++i)
            if (!visit(array->ports[i]))
                return;
}

intptr_t PSinglePort::forwardMessage(FMessage* message)
{
    intptr_t handled = 0;
    visitPartner([&](PPort* partner) { handled = intptr_t(partner->handleMessage(message)); });
    return handled;
}

// Every partner gets the message, even after one has handled it; the result is 1 if at least one
// did, else 0.
intptr_t PMultiPort::forwardMessage(FMessage* message)
{
    intptr_t handled = 0;
    visitPartners([&](PPort* partner) {
        handled |= intptr_t(partner->handleMessage(message));
        return true;
    });
    return handled;
}

PInput::PInput() { setFlags(kInput); }

PInput::PInput(PDevice* owner, const char* name) : PSinglePort(owner, name) { setFlags(kInput); }

bool PInput::notifySources(intptr_t arg)
{
    // An input without a source answers true.
    bool answer = true;
    visitPartner([&](PPort* partner) { answer = partner->notifySources(arg); });
    return answer;
}

intptr_t PInput::querySources()
{
    intptr_t answer = 0;
    visitPartner([&](PPort* partner) { answer = partner->query(); });
    return answer;
}

intptr_t PInput::querySourcesWith(intptr_t arg)
{
    intptr_t answer = 0;
    visitPartner([&](PPort* partner) { answer = partner->queryWith(arg); });
    return answer;
}

intptr_t POutput::flushEvents(CmObject* source)
{
    // Without a partner the source itself is the answer, the same value PMultiOutput::flushEvents
    // returns in every case.
    intptr_t answer = reinterpret_cast<intptr_t>(source);
    visitPartner([&](PPort* partner) { answer = partner->flushEvents(source); });
    return answer;
}

// The section stays open while the partner receives the event, so a slow receiver holds up any
// thread that is changing connections. 0 means there was no partner or the partner answered 0.
intptr_t POutput::sendEvent(CmObject* event)
{
    ReadSection section(*this);
    PPort* partner = loadPartner();
    return partner ? partner->receiveEvent(event) : 0;
}

PMultiInput::PMultiInput() { setFlags(kInput); }

PMultiInput::PMultiInput(PDevice* owner, const char* name) : PMultiPort(owner, name) { setFlags(kInput); }

bool PMultiInput::notifySources(intptr_t arg)
{
    visitPartners([&](PPort* partner) {
        partner->notifySources(arg);
        return true;
    });
    return true;
}

intptr_t PMultiInput::querySources()
{
    intptr_t answer = 0;
    // The first answer other than 0 ends the round; later sources are not asked.
    visitPartners([&](PPort* partner) { return (answer = partner->query()) == 0; });
    return answer;
}

intptr_t PMultiInput::querySourcesWith(intptr_t arg)
{
    intptr_t answer = 0;
    visitPartners([&](PPort* partner) { return (answer = partner->queryWith(arg)) == 0; });
    return answer;
}

intptr_t PMultiOutput::flushEvents(CmObject* source)
{
    visitPartners([&](PPort* partner) {
        partner->flushEvents(source);
        return true;
    });
    return reinterpret_cast<intptr_t>(source);
}

void registerPortClasses()
{
    // Sets up the reader registry and its kernel registration now, rather than in the first
    // section of a sending thread.
    portsections::prepare();
    // PPort comes first because its record is the base of the four below; it has no factory of its
    // own.
    const FClass& port = registerClass<PPort>(GModel::classRecord(), nullptr);
    registerClass<PInput>(&port, &createDefaultInstance<PInput>);
    registerClass<PMultiInput>(&port, &createDefaultInstance<PMultiInput>);
    registerClass<POutput>(&port, &createDefaultInstance<POutput>);
    registerClass<PMultiOutput>(&port, &createDefaultInstance<PMultiOutput>);
}

bool nameConnectionAfter(PortReference& connection, const PPort* port)
{
    // Both names are cleared before the checks, so a port that is null or has no owner leaves an
    // empty reference, not an earlier one.
    connection.deviceName = "";
    connection.portName = "";
    if (!port || !port->getOwner())
        return false;
    connection.deviceName = port->getOwner()->getName();
    connection.portName = port->getPortName();
    return true;
}

} // namespace lumetra
