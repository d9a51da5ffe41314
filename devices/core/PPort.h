#pragma once
// Ports: the named end points of a device. An output hands each event it is given to the
// inputs connected to it, synchronously and in connection order, on the sender's thread;
// messages travel the same connections both ways.
//
// Partners are published copy-on-write: a single port keeps one atomic partner pointer, a
// multi port an immutable partner array behind an atomic pointer. Senders walk what they
// loaded; connects and disconnects (main thread only) build a new array, swap it in and
// free the old one only after every walk that may still see it has ended, so a send on any
// thread may run while the main thread rewires. A port that leaves a partner list is not
// reached by a send that starts after the change returns.

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/GModel.h"

namespace lumetra {

class FClassFilter;
class FMessage;
class PDevice;
class PPort;

namespace portsections {
// One thread's read-section state: while the thread is inside a section, `entered` holds
// the change epoch its outermost section entered in. Outside, it holds 0; or kFenced
// where the writers have no process-wide barrier and every entry must fence itself. A
// thread that has not sent yet points at a shared slot holding kUnregistered. Both marks
// lie above every epoch, and the two unusual cases take the path nested sections take,
// so that a plain outermost section tests one value.
constexpr uint64_t kUnregistered = ~uint64_t(0);
constexpr uint64_t kFenced = ~uint64_t(0) - 1;
// The change epoch: every partner change starts a new one. Sections read it on entry.
extern std::atomic<uint64_t> changeEpoch;
struct ReaderSlot {
    std::atomic<uint64_t> entered{0};
    std::atomic<bool> taken{false};
};
extern constinit thread_local ReaderSlot* tSlot;
// The thread's own slot, taken on its first section.
ReaderSlot& takeSlot();
// Sets up the writers' process-wide barrier. Registering for it waits for the kernel
// (tens of milliseconds on a busy machine), so it happens at start-up, not on the first
// send of some real-time thread.
void prepare();
} // namespace portsections

class PPort : public GModel {
    LUMETRA_DECLARE_CLASS(PPort, GModel)
public:
    // The flag word.
    static constexpr int32_t kInput = 1;
    static constexpr int32_t kRegistered = 2;
    static constexpr int32_t kUnlisted = 4;

    PPort();
    // Takes a new identifier from the process-wide set.
    PPort(PDevice* owner, const char* name);
    // A clone is a new port of the same owner: new identifier, no partners.
    PPort(const PPort& other);
    // Waits until no send that may still reach through this port is running.
    ~PPort() override;

    PDevice* getOwner() const { return owner_; }
    void setOwner(PDevice* owner) { owner_ = owner; }
    int32_t getIdentifier() const { return identifier_; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    bool isInput() const { return (flags_ & kInput) != 0; }

    // Both the model name (connections are stored under it) and the port name.
    void setName(const char* name) override;

    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }
    // The name shown to users; setPortName leaves the model name alone.
    virtual const CmStr& getPortName() const { return portName_; }
    virtual void setPortName(const char* name);
    virtual bool connect(PPort* port);
    virtual bool disconnect(PPort* port);
    virtual bool disconnectAll();
    virtual bool attach(PPort* port);
    virtual bool detach(PPort* port);
    virtual int32_t isConnected() const { return 0; }
    virtual PPort* getConnection(int32_t index) const;
    virtual bool acceptsEventClass(const char* className) const;
    virtual uint32_t getOwnerWord() const { return ownerWord_; }
    virtual intptr_t query() { return 0; }
    virtual intptr_t queryWith(intptr_t) { return 0; }
    // The event is lent for the call; a receiver that keeps it retains it.
    virtual intptr_t receiveEvent(CmObject* event);
    virtual bool isReady() { return true; }
    virtual bool notifySources(intptr_t) { return true; }
    virtual intptr_t flushEvents(CmObject* source) { return reinterpret_cast<intptr_t>(source); }
    virtual intptr_t forwardMessage(FMessage* message) { return reinterpret_cast<intptr_t>(message); }
    virtual intptr_t sendEvent(CmObject* event) { return reinterpret_cast<intptr_t>(event); }
    virtual intptr_t querySources() { return 0; }
    virtual intptr_t querySourcesWith(intptr_t) { return 0; }

    bool isConnectedTo(const PPort* port) const;

    // Model name, int32 flags, int32 count, then (model name, device name) per partner.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Name", "Flags" and the list "Connections" of "PortName" / "DeviceName" records.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The classes a port archive from elsewhere may name.
    static const FClassFilter& archiveClasses();
    // The process-wide identifier set (0..0x7FFFFFFF); tests reset it.
    static void resetIdentifiers();
    // Takes the calling thread's place with the ports now, if it has none yet: a first
    // section takes it otherwise, under a lock and perhaps allocating. A thread that sends
    // in real time calls this before its first real-time pass.
    static void enrolCallingThread();

protected:
    // Connects each stored (model name, device name) pair that can be found now.
    void restoreConnection(const CmStr& portName, const CmStr& deviceName);

    // Sends that may walk this port's partners run inside a section; a change of the
    // partners waits for the sections, on any thread, that began before it. The
    // outermost section of a thread costs a load and a store of the thread's own slot on
    // entry and a store on leaving, with no fence: the changing side pays instead, with
    // one process-wide memory barrier per change. Nested sections (a receiver that sends
    // on) store back what they found: the outermost one already holds back every change
    // that began after it.
    class ReadSection {
    public:
        explicit ReadSection(const PPort&)
        {
            slot_ = portsections::tSlot;
            const uint64_t entered = slot_->entered.load(std::memory_order_relaxed);
            if (entered != 0 && entered < portsections::kFenced) {
                // Nested (a receiver that sends on): the outer section holds changes back.
                leave_ = entered;
                return;
            }
            if (entered != 0) [[unlikely]] {
                // Out of line and by value: the section stays in registers.
                const Entry entry = enterOtherwise(slot_, entered);
                slot_ = entry.slot;
                leave_ = entry.leave;
                return;
            }
            leave_ = 0;
            slot_->entered.store(portsections::changeEpoch.load(std::memory_order_relaxed),
                                 std::memory_order_relaxed);
            // The entry must be visible before the partners are loaded: the writer's
            // process-wide barrier orders it.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        // A nested section puts back the value it found, which is the outer one's.
        ~ReadSection() { slot_->entered.store(leave_, std::memory_order_release); }
        ReadSection(const ReadSection&) = delete;
        ReadSection& operator=(const ReadSection&) = delete;

    private:
        struct Entry {
            portsections::ReaderSlot* slot;
            uint64_t leave;
        };
        // A first section, a fenced entry or a nested section.
        static Entry enterOtherwise(portsections::ReaderSlot* slot, uint64_t entered);

        portsections::ReaderSlot* slot_;
        uint64_t leave_; // what `entered` holds again when the section ends
    };
    // After a partner change was published: returns once every section on another thread
    // that may still see the old partners has ended. The calling thread's own sections
    // are never waited for (it would wait for itself).
    static void waitForReaders();
    // Whether the calling thread is inside a section (of any port): a partner array it
    // replaces may then still be walked further up its stack.
    static bool insideSection();

private:
    PDevice* owner_ = nullptr; // not counted
    int32_t identifier_ = 0;
    uint32_t ownerWord_ = 0;
    int32_t flags_ = 0;
    CmStr portName_;
};

class PortReference;
// Names the connection after the port and the device that owns it; with no port, or one
// without an owner, both names are empty. Answers whether it named one.
bool nameConnectionAfter(PortReference& connection, const PPort* port);

// An immutable list of partners; published whole, never changed in place.
struct PPartnerArray {
    int32_t count = 0;
    PPort* ports[1];

    static PPartnerArray* make(int32_t count);
    static void destroy(const PPartnerArray* array);
};

// A port with at most one partner.
class PSinglePort : public PPort {
    LUMETRA_DECLARE_CLASS(PSinglePort, PPort)
public:
    using PPort::PPort;
    PSinglePort(const PSinglePort& other) : PPort(other) {}

    bool connect(PPort* port) override;
    bool disconnect(PPort* port) override;
    bool disconnectAll() override;
    bool attach(PPort* port) override;
    bool detach(PPort* port) override;
    int32_t isConnected() const override { return partner_.load(std::memory_order_acquire) ? 1 : 0; }
    PPort* getConnection(int32_t index) const override;

    // The partner's handleMessage; 0 when unconnected.
    intptr_t forwardMessage(FMessage* message) override;

protected:
    PPort* loadPartner() const { return partner_.load(std::memory_order_acquire); }
    void setPartner(PPort* port);
    // Calls visit(partner) inside a read section when there is a partner.
    template <class Visit>
    void visitPartner(Visit visit);

private:
    std::atomic<PPort*> partner_{nullptr}; // not counted
};

// A port with any number of partners, each listed once, in connection order.
class PMultiPort : public PPort {
    LUMETRA_DECLARE_CLASS(PMultiPort, PPort)
public:
    using PPort::PPort;
    PMultiPort(const PMultiPort& other) : PPort(other) {}
    ~PMultiPort() override;

    bool connect(PPort* port) override;
    bool disconnect(PPort* port) override;
    bool disconnectAll() override;
    bool attach(PPort* port) override;
    bool detach(PPort* port) override;
    int32_t isConnected() const override;
    PPort* getConnection(int32_t index) const override;

    // Every partner's handleMessage; 1 when one of them handled it.
    intptr_t forwardMessage(FMessage* message) override;

protected:
    // The array a walk uses; valid while the caller's ReadSection lasts. Null when empty.
    const PPartnerArray* loadPartners() const { return partners_.load(std::memory_order_acquire); }
    // Calls visit(partner) in list order inside a read section until it answers false.
    template <class Visit>
    void visitPartners(Visit visit);

private:
    bool addPartner(PPort* port);
    bool removePartner(PPort* port);
    void publish(PPartnerArray* array);

    std::atomic<const PPartnerArray*> partners_{nullptr};
    // Arrays swapped out while this thread walked them; main thread only.
    std::vector<const PPartnerArray*> retired_;
};

class PInput : public PSinglePort {
    LUMETRA_DECLARE_CLASS(PInput, PSinglePort)
public:
    PInput();
    PInput(PDevice* owner, const char* name);
    PInput(const PInput& other) : PSinglePort(other) {}
    CmObject* clone() const override { return new PInput(*this); }

    bool notifySources(intptr_t arg) override;
    intptr_t querySources() override;
    intptr_t querySourcesWith(intptr_t arg) override;
};

class POutput : public PSinglePort {
    LUMETRA_DECLARE_CLASS(POutput, PSinglePort)
public:
    POutput() = default;
    POutput(PDevice* owner, const char* name) : PSinglePort(owner, name) {}
    POutput(const POutput& other) : PSinglePort(other) {}
    CmObject* clone() const override { return new POutput(*this); }

    intptr_t flushEvents(CmObject* source) override;
    // The partner's answer; 0 when unconnected.
    intptr_t sendEvent(CmObject* event) override;
};

class PMultiInput : public PMultiPort {
    LUMETRA_DECLARE_CLASS(PMultiInput, PMultiPort)
public:
    PMultiInput();
    PMultiInput(PDevice* owner, const char* name);
    PMultiInput(const PMultiInput& other) : PMultiPort(other) {}
    CmObject* clone() const override { return new PMultiInput(*this); }

    bool notifySources(intptr_t arg) override;
    intptr_t querySources() override;
    intptr_t querySourcesWith(intptr_t arg) override;
};

class PMultiOutput : public PMultiPort {
    LUMETRA_DECLARE_CLASS(PMultiOutput, PMultiPort)
public:
    PMultiOutput() = default;
    PMultiOutput(PDevice* owner, const char* name) : PMultiPort(owner, name) {}
    PMultiOutput(const PMultiOutput& other) : PMultiPort(other) {}
    CmObject* clone() const override { return new PMultiOutput(*this); }

    intptr_t flushEvents(CmObject* source) override;
    // Every partner in list order; answers the last partner's answer (0 when none).
    // Inline: the hot path of every event, and a caller that holds the output itself
    // saves the call.
    intptr_t sendEvent(CmObject* event) override
    {
        ReadSection section(*this);
        intptr_t answer = 0;
        if (const PPartnerArray* array = loadPartners()) {
            const int32_t count = array->count; // the array never changes
            for (int32_t i = 0; i < count; ++i)
                answer = array->ports[i]->receiveEvent(event);
        }
        return answer;
    }
};

void registerPortClasses();

} // namespace lumetra
