/*
 * Keeps the host's plug-in list and the life cycle of the effects made from it. Creating the
 * manager scans and numbers the entries; later lookups go by list index, id, name or a
 * fixed-layout reference string. Live effects hang on the instance list or in slots, and a sorted
 * table maps a plug-in's record address back to its effect for the host callback. An effect leaves
 * in stages: parked until the engine's block counter moves, closed, then handed to the epoch
 * reclaimer, which frees it when no reader can still hold it. The idle pass drives the last steps,
 * so it has to keep running.
 */
#include "zovhost/plugins/AFxManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "devices/audio/AEngineInterface.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "platform/bundle/Bundle.h"
#include "ui/windows/UController.h"
#include "zovhost/plugins/AFxCallbackQueue.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

std::atomic<AFxManager*> AFxManager::global_{nullptr};
bool AFxManager::putOff_ = false;
std::function<void()> AFxManager::beforeMaking_;
int32_t AFxManager::lastBlockSize = 1024;
double AFxManager::lastSampleRate = 44100.0;

// The effect table: (record address, effect) pairs sorted by the address as an unsigned
// number. Readers on any thread search a published table without a lock; the main thread
// publishes a changed copy and retires the old one.
struct AFxManager::EffectTable {
    std::vector<std::pair<uintptr_t, ANEffect*>> pairs;
};

namespace {

// The local static is built on first call, so the hooks can be used from other static
// initialisers, and since it is never destroyed, also during exit.
AFxManagerHooks& hooksStorage()
{
    static auto* hooks = new AFxManagerHooks; // never destroyed
    return *hooks;
}

// Folds ASCII a to z by hand, so the result does not depend on the locale: 'b' (98) becomes 66 and
// equals 'B'. Bytes outside that range, such as UTF-8 sequences, must match exactly.
bool equalIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

AFxManagerHooks& fxManagerHooks() { return hooksStorage(); }

// Replaces the whole set and hands back the previous one, so a caller can restore it afterwards.
// There is no lock, so no other thread may be using the hooks meanwhile.
AFxManagerHooks setFxManagerHooks(const AFxManagerHooks& hooks)
{
    AFxManagerHooks old = hooksStorage();
    hooksStorage() = hooks;
    return old;
}

// ---- construction ---------------------------------------------------------------------

AFxManager::AFxManager() : AFxManager(false) {}

AFxManager::AFxManager(bool build) : queue_(std::make_unique<AFxCallbackQueue>()), mainThread_(std::this_thread::get_id())
{
    // addToTable and removeFromTable dereference the current table without a null test, so an
    // empty one has to be in place before any effect exists.
    publishTable({});
    if (build)
        construct();
}

void AFxManager::construct()
{
    // Plug-ins instantiated by the refresh reach the manager through the host callback.
    global_.store(this, std::memory_order_release);
    // The order matters: the refresh works on the scanned entries, and removeDuplicates comes last
    // because it renumbers whatever list the two calls before it left.
    scanPlugIns();
    updatePlugInInfo(false, nullptr);
    removeDuplicates();
    if (UController* controller = UController::getController())
        controller->addIdleReceiver(this);
}

// The idle receiver goes first so that no idle pass meets a half-destroyed manager. Effects are
// closed before releaseFragments, and global_ stays set until then, so a plug-in that calls the
// host while closing still finds its manager. An effect in an insert slot must not be on the
// instance list too, or it would be disposed of twice.
AFxManager::~AFxManager()
{
    if (UController* controller = UController::getController())
        controller->removeIdleReceiver(this);
    collectRetired(true);
    while (ANEffect* effect = instances_) {
        instances_ = effect->next;
        effect->next = nullptr;
        // The id is read beforehand because after disposeEffect the object belongs to the
        // reclaimer and may not be touched.
        const int32_t id = effect->instanceId;
        disposeEffect(effect);
        removeInstance(id);
    }
    for (ANEffect*& insert : insertSlots_) {
        if (insert != nullptr) {
            const int32_t id = insert->instanceId;
            disposeEffect(insert);
            insert = nullptr;
            removeInstance(id);
        }
    }
    releaseFragments();
    // A manager made without a scan never took the process-wide role, so its end must not clear
    // the pointer of the one that did.
    if (global_.load(std::memory_order_acquire) == this)
        global_.store(nullptr, std::memory_order_release);
    const EffectTable* table = table_.exchange(nullptr, std::memory_order_acq_rel);
    delete table;
    FEpochReclaimer::reclaim();
}

// The test and the creation are separate steps, so two threads could both create a manager: call
// this on the main thread. construct() sets global_ early for plug-in callbacks, while the audio
// operators' interface gets the manager after the scan, when its list is complete.
bool AFxManager::instance()
{
    if (global_.load(std::memory_order_acquire) == nullptr) {
        auto* manager = new AFxManager(false);
        manager->construct();
        AFxManagerInterface::setInstance(manager);
    }
    return global_.load(std::memory_order_acquire) != nullptr;
}

void AFxManager::destroy()
{
    AFxManager* manager = global_.load(std::memory_order_acquire);
    if (manager == nullptr)
        return;
    // Detached before the delete, so users of the interface cannot pick up a manager that is being
    // torn down. A different instance registered there is left alone.
    if (AFxManagerInterface::instance() == manager)
        AFxManagerInterface::setInstance(nullptr);
    delete manager;
    global_.store(nullptr, std::memory_order_release);
}

// ---- the effect table -------------------------------------------------------------------

void AFxManager::publishTable(std::vector<std::pair<uintptr_t, ANEffect*>> pairs)
{
    // The table is complete before the exchange makes it visible, and it is not changed
    // afterwards. The old one is retired, not deleted, because a reader may be in the middle of
    // searching it.
    auto* table = new EffectTable{std::move(pairs)};
    const EffectTable* old = table_.exchange(table, std::memory_order_acq_rel);
    FEpochReclaimer::retire(old, [](const void* p) { delete static_cast<const EffectTable*>(p); });
}

// Copies the table, inserts and publishes the copy. The effect must already have its record, whose
// address is the key. Two writers at once would each copy the same table and one change would be
// lost, hence main thread only.
void AFxManager::addToTable(ANEffect* effect)
{
    const EffectTable* current = table_.load(std::memory_order_acquire);
    std::vector<std::pair<uintptr_t, ANEffect*>> pairs = current->pairs;
    const uintptr_t key = reinterpret_cast<uintptr_t>(effect->getRecord());
    // After every equal key, so that a search finds the first one added.
    auto at = std::upper_bound(pairs.begin(), pairs.end(), key,
                               [](uintptr_t k, const std::pair<uintptr_t, ANEffect*>& p) { return k < p.first; });
    pairs.insert(at, {key, effect});
    publishTable(std::move(pairs));
}

void AFxManager::removeFromTable(const ZovEffectRecord* record)
{
    const EffectTable* current = table_.load(std::memory_order_acquire);
    const uintptr_t key = reinterpret_cast<uintptr_t>(record);
    // Takes out the first pair with this address and leaves later equal ones. An unknown address
    // publishes nothing.
    auto found = std::find_if(current->pairs.begin(), current->pairs.end(),
                              [key](const std::pair<uintptr_t, ANEffect*>& p) { return p.first == key; });
    if (found == current->pairs.end())
        return;
    std::vector<std::pair<uintptr_t, ANEffect*>> pairs = current->pairs;
    // The iterator belongs to the published table, so its offset is carried over to the copy; the
    // published one must stay untouched for readers.
    pairs.erase(pairs.begin() + (found - current->pairs.begin()));
    publishTable(std::move(pairs));
}

// The read section has to open before the pointer is loaded, or the table could be freed between
// load and search. It ends on return and so does not protect the effect that is handed back.
ANEffect* AFxManager::findEffect(const ZovEffectRecord* record) const
{
    FEpochReclaimer::ReadSection section;
    const EffectTable* table = table_.load(std::memory_order_acquire);
    if (table == nullptr)
        return nullptr;
    const uintptr_t key = reinterpret_cast<uintptr_t>(record);
    // lower_bound gives the first key not below the wanted one, so equality still has to be
    // tested: with keys 0x100 and 0x300, a search for 0x200 lands on 0x300 and answers null.
    auto at = std::lower_bound(table->pairs.begin(), table->pairs.end(), key,
                               [](const std::pair<uintptr_t, ANEffect*>& p, uintptr_t k) { return p.first < k; });
    return at != table->pairs.end() && at->first == key ? at->second : nullptr;
}

// ---- effects ------------------------------------------------------------------------------

void AFxManager::closeFx(ANEffect* effect)
{
    if (effect == nullptr)
        return;
    // The table and the idle list hold bare pointers, so both let go of the effect before it is
    // closed; from then on a new host callback no longer finds it by its record.
    if (effect->getRecord() != nullptr)
        removeFromTable(effect->getRecord());
    if (effect->needsIdle)
        removeFromIdle(effect);
    // A C++ exception from the plug-in's close is reported and swallowed, so that the caller can
    // go on to free the effect. Hardware faults are not caught here.
    try {
        effect->close();
    } catch (...) {
        std::fprintf(stderr, "Unknown crash in AFxManager::closeFx: %s\n", effect->getInstanceName().c_str());
    }
}

// The caller must already have unlinked the effect from its list or slot, since that pointer is
// not cleared here. Null is ignored.
void AFxManager::disposeEffect(ANEffect* effect)
{
    if (effect == nullptr)
        return;
    closeFx(effect);
    // The host callback may still be reading the effect on another thread: it is freed once
    // no reader can hold it.
    FEpochReclaimer::retire(effect, [](const void* p) { delete static_cast<const ANEffect*>(p); });
}

// The flag and the list membership change together; closeFx relies on the flag to know whether the
// list has to be searched.
void AFxManager::removeFromIdle(ANEffect* effect)
{
    idleList_.erase(std::remove(idleList_.begin(), idleList_.end(), effect), idleList_.end());
    effect->needsIdle = false;
}

void AFxManager::idle()
{
    runQueuedCalls();
    for (size_t i = 0; i < idleList_.size(); ++i) {
        ANEffect* effect = idleList_[i];
        // An answer of 0 means the plug-in wants no more idle calls. The removal shifts the later
        // elements, and the pass ends there: if the second of three effects answers 0, the third
        // is served at the next idle.
        if (effect->dispatch(effIdle, 0, 0, nullptr, 0.0f) == 0) {
            idleList_.erase(idleList_.begin() + std::ptrdiff_t(i));
            effect->needsIdle = false;
            break;
        }
    }
    // Collecting comes before reclaiming, so effects disposed of in this pass are already with the
    // reclaimer when it looks for what can be freed.
    collectRetired();
    FEpochReclaimer::reclaim();
}

bool AFxManager::handleMessage(FMessage* message)
{
    if (message != nullptr && message->getID() == 1000)
        idle();
    return false;
}

// Appends at the end, so the list stays in order of creation and searches meet the oldest effect
// first. The effect must not be on the list yet: clearing its next pointer would cut off the tail
// and then link it to itself.
void AFxManager::appendInstance(ANEffect* effect)
{
    effect->next = nullptr;
    ANEffect** link = &instances_;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = effect;
}

// Unlinks through the pointer that leads to the effect, so the head needs no special case. The
// effect is not closed, and its table and idle entries stay. False means it was not on the list.
bool AFxManager::takeOutOfInstanceList(ANEffect* effect)
{
    for (ANEffect** link = &instances_; *link != nullptr; link = &(*link)->next) {
        if (*link == effect) {
            *link = effect->next;
            effect->next = nullptr;
            return true;
        }
    }
    return false;
}

// Searches the instance list alone; an effect taken out with takeOutOfInstanceList is not found,
// even while it sits in a slot.
ANEffect* AFxManager::findInstanceEffect(int32_t instanceId) const
{
    for (ANEffect* effect = instances_; effect != nullptr; effect = effect->next)
        if (effect->instanceId == instanceId)
            return effect;
    return nullptr;
}

// ---- retired effects ------------------------------------------------------------------------

void AFxManager::retire(ANEffect* effect)
{
    if (effect == nullptr)
        return;
    AEngineInterface* engine = AEngineInterface::instance();
    // The block count is noted because the engine may still be inside a block that uses the
    // effect. With the engine stopped, the collection that follows disposes of it at once, so the
    // caller must not use the pointer after this call.
    retired_.push_back({effect, engine->engineGetBlockCount()});
    collectRetired();
}

// An effect parked at block 500 waits while the counter shows 500 and goes when it shows 501. The
// test is for inequality, not order, so the wrap from 4294967295 to 0 also counts as progress. A
// stopped engine, or `all`, releases everything.
int32_t AFxManager::collectRetired(bool all)
{
    AEngineInterface* engine = AEngineInterface::instance();
    const bool running = engine->engineIsRunning();
    const uint32_t now = running ? engine->engineGetBlockCount() : 0;
    for (size_t i = 0; i < retired_.size();) {
        if (all || !running || retired_[i].blockCount != now) {
            // The pointer is copied and the element erased before disposal, so a nested collection
            // set off by the closing plug-in cannot meet the same effect again. The index stays
            // put, as the next element has moved into its place.
            ANEffect* effect = retired_[i].effect;
            retired_.erase(retired_.begin() + std::ptrdiff_t(i));
            const int32_t id = effect->instanceId;
            disposeEffect(effect);
            removeInstance(id);
        } else {
            ++i;
        }
    }
    return int32_t(retired_.size());
}

// ---- the plug-in list -----------------------------------------------------------------------

void AFxManager::appendEntry(AFxEntry* entry)
{
    entry->next = nullptr;
    AFxEntry** link = &list_;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
}

// Detaches the entry without deleting it, so it is the caller's to free. Neither the count nor the
// other entries' numbers are adjusted.
void AFxManager::unlinkEntry(AFxEntry* entry)
{
    for (AFxEntry** link = &list_; *link != nullptr; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            entry->next = nullptr;
            return;
        }
    }
}

// Matches the stored listIndex, not the position in the list; entries with `listed` at 0 are
// passed over, even if their number fits.
AFxEntry* AFxManager::getPlugInEntry(int32_t index) const
{
    for (AFxEntry* entry = list_; entry != nullptr; entry = entry->next)
        if (entry->listed != 0 && entry->listIndex == index)
            return entry;
    return nullptr;
}

// The pointer leads into the entry itself and is good only as long as that entry lives.
const std::string* AFxManager::getPlugInPath(int32_t index) const
{
    const AFxEntry* entry = getPlugInEntry(index);
    return entry != nullptr ? &entry->path : nullptr;
}

// Any output pointer may be null. When the index is unknown, none of the outputs is touched.
bool AFxManager::getPlugInInfo(int32_t index, uint32_t* kind, std::string* name, std::string* folder,
                               std::string* reference) const
{
    const AFxEntry* entry = getPlugInEntry(index);
    if (entry == nullptr)
        return false;
    if (kind != nullptr)
        *kind = entry->kind;
    if (name != nullptr)
        *name = entry->name;
    if (folder != nullptr)
        *folder = entry->folder;
    if (reference != nullptr)
        makeReference(*entry, *reference);
    return true;
}

// `n` counts from 0 among the entries that pass the filter. With kinds A, B, A and n = 1 for kind
// A, the first entry raises `seen` to 1, B is skipped and the third is the answer. On failure the
// name is emptied, but the other outputs keep their old values.
bool AFxManager::getPlugInOfKind(int32_t n, uint32_t kind, int32_t* id, std::string* name, std::string* folder,
                                 std::string* reference, bool availableOnly) const
{
    if (name != nullptr)
        name->clear();
    int32_t seen = 0;
    for (const AFxEntry* entry = list_; entry != nullptr; entry = entry->next) {
        if (entry->listed == 0 || entry->kind != kind || (availableOnly && entry->available == 0))
            continue;
        if (seen++ != n)
            continue;
        if (id != nullptr)
            *id = entry->id;
        if (name != nullptr)
            *name = entry->name;
        if (folder != nullptr)
            *folder = entry->folder;
        if (reference != nullptr)
            makeReference(*entry, *reference);
        return true;
    }
    return false;
}

bool AFxManager::getPlugInDetails(int32_t n, uint32_t kind, AFxPlugInDetails& details, bool availableOnly) const
{
    details = AFxPlugInDetails();
    int32_t id = -1;
    std::string name, folder;
    getPlugInOfKind(n, kind, &id, &name, &folder, nullptr, availableOnly);
    FDefaults* section = getPlugInSettings(name, folder);
    if (section == nullptr)
        return false;
    details.inputs = section->getInt("Num Inputs");
    details.outputs = section->getInt("Num Outputs");
    details.category = section->getInt("Category");
    details.version = section->getInt("Version");
    details.programs = section->getInt("Num Programs");
    details.parameters = section->getInt("Num Params");
    details.delay = section->getInt("Delay");
    details.uniqueId = section->getInt("Unique ID");
    if (const char* vendor = section->getString("Vendor"))
        details.vendor = vendor;
    // The path is not among getPlugInOfKind's outputs, so the entry is found again by id.
    // details.folder is the directory part of that path, "/a/b" for "/a/b/X", and not the entry's
    // own folder text.
    for (const AFxEntry* entry = list_; entry != nullptr; entry = entry->next) {
        if (entry->id == id) {
            details.available = entry->available;
            const size_t slash = entry->path.find_last_of('/');
            details.folder = slash == std::string::npos ? std::string() : entry->path.substr(0, slash);
            break;
        }
    }
    int32_t stored = 0;
    if (section->lookupInt("Time", stored)) {
        // The settings hold a signed 32-bit number; going through uint32_t keeps times after
        // January 2038 positive: a stored -2147483648 is read as 2147483648 seconds.
        const time_t seconds = time_t(uint32_t(stored));
        tm local{};
        if (localtime_r(&seconds, &local) != nullptr) {
            char day[64] = {}, clock[16] = {};
            std::strftime(day, sizeof day, "%x", &local);
            std::strftime(clock, sizeof clock, "%H:%M", &local);
            details.date = std::string(day) + "   " + clock;
        }
    }
    return true;
}

// Answers the list index of the first match, or -1. A kind below 1 accepts every kind.
int32_t AFxManager::findPlugIn(const std::string& name, int32_t kind) const
{
    for (const AFxEntry* entry = list_; entry != nullptr; entry = entry->next)
        if (entry->listed != 0 && (kind < 1 || entry->kind == uint32_t(kind)) && equalIgnoreCase(entry->name, name))
            return entry->listIndex;
    return -1;
}

// Reads the layout makeReference writes: '1', a kind digit, eight hex digits of the unique id at 2
// to 9, 24 spaces, and the name from 34. Text that does not start with 1 to 9 is taken as a plain
// name, and then `name` is not filled in.
int32_t AFxManager::findPlugInByReference(const std::string& reference, std::string* name, int32_t kind) const
{
    if (reference.empty())
        return -1;
    if (reference[0] < '1' || reference[0] > '9')
        return findPlugIn(reference, kind);
    const char digitChar = reference.size() > 1 ? reference[1] : 0;
    const int32_t d = digitChar - '0';
    // The marker text at 34 lets a reference through whose second character is neither '1' nor
    // '2'.
    const bool waveShell = reference.size() > 34 && reference.compare(34, 9, "WaveShell") == 0;
    if (d == 1 || d == 2 || waveShell) {
        // Too short to hold a name at 34, so it is a plug-in name that happens to begin with
        // digits: "12 Strings" passes the digit test but has 10 characters and is looked up whole.
        if (reference.size() < 35)
            return findPlugIn(reference, kind);
        const std::string tail = reference.substr(34);
        if (name != nullptr)
            *name = tail;
        uint32_t id = 0;
        for (size_t i = 2; i < 10; ++i) {
            const int32_t c = static_cast<unsigned char>(reference[i]);
            // ':' follows '9' in ASCII, so '7' gives 7 and 'A' (65) gives 10; "0000001A" builds up
            // to 1 and then 1 << 4 | 10 = 26. It expects the upper-case digits makeReference
            // writes.
            id = id << 4 | uint32_t(c < ':' ? c - '0' : c - 55);
        }
        if (id != 0) {
            for (const AFxEntry* entry = list_; entry != nullptr; entry = entry->next)
                if (entry->listed != 0 && uint32_t(entry->uniqueId) == id && entry->name == tail &&
                    (kind < 1 || entry->kind == uint32_t(kind)))
                    return entry->listIndex;
        }
        // With no id, or no entry having both id and exact name, the name alone decides, so a
        // plug-in whose unique id has changed is still found.
        return findPlugIn(tail, kind);
    }
    if (name != nullptr)
        *name = reference;
    return findPlugIn(reference, kind);
}

// The layout is a stored format that findPlugInByReference reads by fixed positions: 1 + 1 + 8 +
// 24 puts the name at 34. The kind's top byte becomes the second character, and the id is written
// from its highest four bits down, zeros included.
void AFxManager::makeReference(const AFxEntry& entry, std::string& reference)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string text(1, '1');
    text += char((entry.kind >> 24) + '0');
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kHex[(uint32_t(entry.uniqueId) >> shift) & 0xF];
    text.append(24, ' ');
    // Names are at most 93 characters here, so a reference fits 127 bytes.
    text += (entry.kind == kFxKindShell ? entry.fileName : entry.name).substr(0, 93);
    reference = std::move(text);
}

// The reference comes from the entry the instance was made from, but `name` gets the effect's own
// instance name, which need not be the entry's.
bool AFxManager::getReference(const ANEffect* effect, std::string& reference, std::string* name) const
{
    if (effect == nullptr)
        return false;
    const AFxEntry* entry = findInstanceEntry(effect->instanceId);
    if (entry == nullptr)
        return false;
    makeReference(*entry, reference);
    if (name != nullptr)
        *name = effect->getInstanceName();
    return true;
}

bool AFxManager::isAvailable(int32_t id) const
{
    for (const AFxEntry* entry = list_; entry != nullptr; entry = entry->next)
        if (entry->id == id)
            return entry->available != 0;
    return false;
}

void AFxManager::setAvailable(int32_t id, bool available)
{
    for (AFxEntry* entry = list_; entry != nullptr; entry = entry->next) {
        if (entry->id != id)
            continue;
        entry->available = available ? 1 : 0;
        // For these two kinds the choice is also kept in the settings, inverted: unavailable is
        // stored as "Unused" 1. Other kinds change in memory alone.
        if (entry->kind == kFxKindFolder || entry->kind == kFxKindShell)
            if (FDefaults* section = getPlugInSettings(entry->name, entry->folder))
                section->setInt("Unused", available ? 0 : 1);
        return;
    }
}

uint32_t AFxManager::getPlugInKind(int32_t id) const
{
    for (const AFxEntry* entry = list_; entry != nullptr; entry = entry->next)
        if (entry->id == id)
            return entry->kind;
    return 0;
}

// The folder is part of the section name, so plug-ins of one name in different folders keep
// separate data: "Synths" and "Bass" give "ZOVPlug SynthsBass". Changing this composition would
// orphan the sections already stored.
FDefaults* AFxManager::getPlugInSettings(const std::string& name, const std::string& folder)
{
    const std::string section = std::string(kSectionPrefix) + folder + name;
    return FDefaultPool::getSection(section.c_str(), kSectionVersion, true);
}

// Of folder and shell entries with the same unique id and exact name, the earliest in the list
// survives, so the order of scanning decides which copy is used. After a removal the link stays
// where it is, because it already leads to the next candidate.
void AFxManager::removeDuplicates()
{
    for (AFxEntry* entry = list_; entry != nullptr; entry = entry->next) {
        if (entry->kind != kFxKindFolder && entry->kind != kFxKindShell)
            continue;
        for (AFxEntry** link = &entry->next; *link != nullptr;) {
            AFxEntry* later = *link;
            if ((later->kind == kFxKindFolder || later->kind == kFxKindShell) && later->uniqueId == entry->uniqueId &&
                later->name == entry->name) {
                *link = later->next;
                releaseModule(later);
                delete later;
                --listedCount_;
            } else {
                link = &later->next;
            }
        }
    }
    // Closes the gaps: A, B and a second A become A = 0 and B = 1, with 2 next. Ids and list
    // indices taken before this call are no longer valid.
    int32_t n = 0;
    for (AFxEntry* entry = list_; entry != nullptr; entry = entry->next, ++n)
        entry->listIndex = entry->id = n;
    nextListIndex_ = nextEntryId_ = n;
}

// ---- the audio operators' view --------------------------------------------------------------

bool AFxManager::getPluginInfo(int32_t index, AFxPluginInfo& info)
{
    const AFxEntry* entry = getPlugInEntry(index);
    if (entry == nullptr)
        return false;
    info = AFxPluginInfo{};
    // Copies at most one byte less than the array holds, leaving the last byte as the reset above
    // set it; longer names are cut.
    std::strncpy(info.name, entry->name.c_str(), sizeof info.name - 1);
    info.uniqueId = entry->uniqueId;
    info.kind = int32_t(entry->kind);
    if (FDefaults* section = getPlugInSettings(entry->name, entry->folder)) {
        info.inputs = section->getInt("Num Inputs");
        info.outputs = section->getInt("Num Outputs");
    }
    return true;
}

// The kind is set before open(), so the plug-in is already marked as offline during anything it
// does while opening. Null when the effect could not be made; otherwise it goes back through
// releaseEffect.
ANEffectInterface* AFxManager::instantiatePlugin(int32_t index)
{
    ANEffect* effect = newEffect(index);
    if (effect != nullptr) {
        effect->setKind(kOfflineEffectKind);
        effect->open();
    }
    return effect;
}

ANEffectInterface* AFxManager::getSlotEffect(int32_t slot) { return getSendEffect(slot); }

ANEffectInterface* AFxManager::getMasterInsertEffect(int32_t slot) { return getMasterEffect(slot); }

// The cast is unchecked: the effect must be an ANEffect, such as one from instantiatePlugin.
void AFxManager::releaseEffect(ANEffectInterface* effect) { deleteEffect(static_cast<ANEffect*>(effect)); }

// A unique id names a plug-in, not an instance, so with several instances the first one wins, the
// instance list before the insert slots. The walk takes no lock and belongs on the main thread,
// unlike the lookup by record address.
ANEffectInterface* AFxManager::findEffect(int32_t uniqueId)
{
    for (ANEffect* effect = instances_; effect != nullptr; effect = effect->next)
        if (effect->getUniqueId() == uniqueId)
            return effect;
    for (ANEffect* effect : insertSlots_)
        if (effect != nullptr && effect->getUniqueId() == uniqueId)
            return effect;
    return nullptr;
}

} // namespace lumetra
