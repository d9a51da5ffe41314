/*
 * Keeps a hierarchy of named or data-carrying entries in step with the application's model, which
 * it reaches through an informer. Entries own their child lists and point back to their parent;
 * the tree owns the root. Changes to entries with data are put to the informer first, and the
 * entries follow once it agrees. Folders can be filled on demand by fetchChildren(), and children
 * so fetched are left out when the tree is stored, as they can be listed again. Every change of
 * structure or expansion drops the cached row values up to the root and advances a process-wide
 * counter.
 */
#include "framework/trees/GTree.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/trees/GTreeIterator.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace lumetra {

namespace {
// One counter serves the entries of all trees, so a changed value tells that some tree changed,
// not which one. Relaxed order is enough for a number that publishes no other data.
std::atomic<uint64_t> gRowsGeneration{0};
void noteRowsChanged() { gRowsGeneration.fetch_add(1, std::memory_order_relaxed); }
} // namespace

namespace {

// The smallest stored object record: a null object or a back-reference.
constexpr int32_t kMinimumRecordSize = 4;

// A stored child that is already placed somewhere (a back-reference to an entry read
// before, or to an entry whose record encloses this one) would link one entry twice.
// Links taken out of a stored list keep stale neighbours, so they are judged by parent only.
bool isPlaced(FArchive* archive, GTreeEntry* child, const GTreeEntry* parent, bool checkLinks = true)
{
    // An attribute load passes no archive, so there the test rests on parent and neighbours alone.
    return child == parent || child->getParent() || (checkLinks && (child->getNext() || child->getPrevious())) ||
           (archive && archive->isBeingRead(child));
}

std::vector<GTreeEntry*> childrenOf(const CmIDLinkedList* list)
{
    // The copy is taken before a rearrangement, because emptying and refilling the list rewrites
    // the links this walk depends on.
    std::vector<GTreeEntry*> entries;
    if (list) {
        entries.reserve(size_t(list->getCount()));
        for (CmIDLink* link = list->getFirst(); link; link = link->getNext())
            entries.push_back(static_cast<GTreeEntry*>(link));
    }
    return entries;
}

// Switches a child list to mode 0 for a rearrangement and back to its own mode after.
class UnownedWhile {
public:
    // In owned mode a list releases the entries it lets go, which could destroy them in the middle
    // of a sort. The destructor brings the mode back on every way out of the scope.
    explicit UnownedWhile(CmIDLinkedList* list) : list_(list), mode_(list->getOwnershipMode())
    {
        list_->setOwnershipMode(CmContainer::kModeNone);
    }
    ~UnownedWhile() { list_->setOwnershipMode(mode_); }
    UnownedWhile(const UnownedWhile&) = delete;
    UnownedWhile& operator=(const UnownedWhile&) = delete;

private:
    CmIDLinkedList* list_;
    CmContainer::Mode mode_;
};

// In some child list: an entry taken out has no parent.
bool isLinked(const GTreeEntry* entry)
{
    if (entry->getNext() || entry->getPrevious())
        return true;
    const GTreeEntry* parent = entry->getParent();
    // A sole child has no neighbours, so it is recognised as its parent's first child.
    return parent && parent->getFirstChild() == entry;
}

// An object of an attribute record with a reference for the caller: records lend every
// object except memory streams and sub-trees, which they answer with one.
CmObject* takeObject(FAttributes& attributes, const char* name, const char* className)
{
    CmObject* object = attributes.getObject(name, className);
    if (object && !object->isA("FMemoryStream") && !object->isA("FAttributes"))
        object->retain();
    return object;
}

// Entries of this thread that refused their stored data object: the attribute form makes
// the entries while the tree takes its root, and drops a refusing one silently, so the
// tree's load learns of it here and fails.
thread_local int64_t refusedDataObjects = 0;

// A data object stands for the application's model: the tree's own entries, trees and
// their lists are none, and one of them could lead back to the entry that holds it.
bool isTreeObject(const CmObject* object)
{
    return object->isA("GTreeEntry") || object->isA("GTree") || object->isA("CmContainer");
}

bool isAncestorOf(const GTreeEntry* ancestor, const GTreeEntry* entry)
{
    // The walk starts at the parent, so an entry is not its own ancestor; callers that must refuse
    // that case compare the two themselves.
    for (const GTreeEntry* e = entry ? entry->getParent() : nullptr; e; e = e->getParent())
        if (e == ancestor)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- GTreeEntry

GTreeEntry::GTreeEntry() = default;

GTreeEntry::GTreeEntry(GTree* tree, const char* name, GTreeEntry* parent, CmObject* dataObject)
    : data_(dataObject), parent_(parent), name_(name)
{
    const int32_t treeFlags = tree ? tree->getFlags() : 0;
    if (treeFlags & GTree::kSortNewEntries)
        setFlags(kSorted);
    // kRetainData adds a reference and leaves the caller's alone; kReleaseData takes over the
    // caller's reference. With neither flag the object is borrowed, kHoldsData stays off and the
    // object must outlive the entry.
    if (data_) {
        if (treeFlags & GTree::kRetainData) {
            data_->retain();
            setFlags(kHoldsData);
        } else if (treeFlags & GTree::kReleaseData) {
            setFlags(kHoldsData);
        }
    }
}

GTreeEntry::GTreeEntry(const GTreeEntry& other)
    : CmIDLink(other), data_(other.data_), children_(other.children_), parent_(other.parent_),
      name_(other.name_), flags_(other.flags_)
{
    // The copy shares the child list by reference and does not duplicate the children, whose
    // parent pointer still names the original until adoptChildren() changes it.
    if (children_)
        children_->retain();
    if ((flags_ & kHoldsData) && data_)
        data_->retain();
}

GTreeEntry::~GTreeEntry()
{
    noteRowsChanged();
    if ((flags_ & kHoldsData) && data_)
        data_->release();
    if (children_)
        children_->release();
}

void GTreeEntry::release()
{
    if (--references_ <= 0)
        delete this;
}

bool GTreeEntry::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    if (other->isA("GTreeEntry")) {
        const auto* entry = static_cast<const GTreeEntry*>(other);
        // Two different entries without data are unequal even when their names match, because the
        // final answer needs data on both sides. Child counts matter just when this entry has
        // children.
        if ((data_ == nullptr) != (entry->data_ == nullptr))
            return false;
        if (hasChildren() && countChildren(false) != entry->countChildren(false))
            return false;
        return data_ && data_->isEqual(entry->data_);
    }
    // An entry also equals a plain object that its data object equals.
    return data_ && data_->isEqual(other);
}

bool GTreeEntry::setOwnName(const char* name)
{
    // The title of an entry with data comes from the informer, see GTree::getEntryName(), so an
    // own name would not be shown.
    if (data_)
        return false;
    name_ = name;
    return true;
}

GTreeEntry* GTreeEntry::getFirstChild() const
{
    return children_ ? static_cast<GTreeEntry*>(children_->getFirst()) : nullptr;
}

GTreeEntry* GTreeEntry::getLastChild() const
{
    return children_ ? static_cast<GTreeEntry*>(children_->getLast()) : nullptr;
}

bool GTreeEntry::hasChildren() const { return children_ && !children_->isEmpty(); }

// An entry without data is a folder even when empty; one with data needs children or the flag.
bool GTreeEntry::isFolder() const { return !data_ || hasChildren() || hasFlag(kFolder); }

namespace {
template <class Test>
int32_t countMatching(const GTreeEntry* entry, bool recursive, Test test)
{
    int32_t n = 0;
    for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling()) {
        if (test(c))
            ++n;
        // The walk goes below a child that fails the test too, since its descendants may pass.
        if (recursive)
            n += countMatching(c, true, test);
    }
    return n;
}
} // namespace

int32_t GTreeEntry::countChildren(bool recursive) const
{
    if (!recursive)
        return children_ ? children_->getCount() : 0;
    return countMatching(this, true, [](const GTreeEntry*) { return true; });
}

int32_t GTreeEntry::countDataEntries(bool recursive) const
{
    return countMatching(this, recursive, [](const GTreeEntry* e) { return e->data_ != nullptr; });
}

int32_t GTreeEntry::countFolders(bool recursive) const
{
    // Counts the flag, not isFolder(): an entry without data whose flag is off is left out.
    return countMatching(this, recursive, [](const GTreeEntry* e) { return e->hasFlag(kFolder); });
}

int32_t GTreeEntry::getDepth() const
{
    // The root has depth 0, its children 1.
    int32_t depth = 0;
    for (const GTreeEntry* e = parent_; e; e = e->parent_)
        ++depth;
    return depth;
}

bool GTreeEntry::contains(const GTreeEntry* entry, bool recursive) const
{
    for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
        if (c == entry || (recursive && c->contains(entry, true)))
            return true;
    return false;
}

bool GTreeEntry::containsEqual(const CmObject* object, bool recursive) const
{
    for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
        if ((c->data_ && c->data_->isEqual(object)) || (recursive && c->containsEqual(object, true)))
            return true;
    return false;
}

GTreeEntry* GTreeEntry::findChildFor(const CmObject* object) const
{
    // Compares by identity, unlike containsEqual(), which asks isEqual().
    for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
        if (c->data_ == object)
            return c;
    return nullptr;
}

uint64_t GTreeEntry::rowsGeneration() { return gRowsGeneration.load(std::memory_order_relaxed); }

void GTreeEntry::invalidateRowCache()
{
    noteRowsChanged();
    // A change here can alter what the ancestors have cached, so the mark -1 goes up to the root.
    // Siblings and descendants keep their values.
    for (GTreeEntry* e = this; e; e = e->parent_)
        e->rowCache_ = -1;
}

bool GTreeEntry::ensureChildList()
{
    if (!children_) {
        children_ = new CmIDLinkedList;
        // In owned mode, releasing the list also lets go of the children, which the destructor and
        // dropChildren() rely on.
        children_->setOwnershipMode(CmContainer::kModeOwned);
    }
    return true;
}

GTreeEntry* GTreeEntry::addChild(GTree* tree, const char* name, CmObject* dataObject)
{
    ensureChildList();
    auto* entry = new GTreeEntry(tree, name, this, dataObject);
    GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
    // The informer decides whether the object can have children; without the flag, fetchChildren()
    // will not try to list it.
    if (informer && dataObject && !informer->hasChildren(dataObject))
        entry->clearFlags(kFolder);
    // insertSorted() finds a place in every case, so the comma expression counts it as success;
    // append() can refuse.
    const bool inserted = hasFlag(kSorted) ? (insertSorted(tree, entry), true) : children_->append(entry);
    if (!inserted) {
        // Releasing the entry also gives back the data reference it holds, so under kReleaseData
        // the caller must not release the object again after a failure. A list left empty is
        // dropped, since an entry without children keeps none.
        entry->release();
        if (children_->isEmpty()) {
            children_->release();
            children_ = nullptr;
        }
        return nullptr;
    }
    if (tree)
        tree->setModified();
    invalidateRowCache();
    return entry;
}

bool GTreeEntry::insertChild(GTree* tree, GTreeEntry* entry)
{
    // An entry still in a list has to be removed first; linking it twice would break both lists.
    // On success the list takes over the caller's reference, on failure the caller keeps it.
    if (!entry || entry == this || isLinked(entry))
        return false;
    ensureChildList();
    // The informer's order may look at the parent's sort column.
    GTreeEntry* formerParent = entry->parent_;
    entry->parent_ = this;
    const bool inserted = hasFlag(kSorted) ? (insertSorted(tree, entry), true) : children_->append(entry);
    if (!inserted) {
        // The caller gets the entry back as it was, with its reference and former parent.
        entry->parent_ = formerParent;
        return false;
    }
    invalidateRowCache();
    return true;
}

bool GTreeEntry::removeChild(GTreeEntry* entry)
{
    // The parent pointer alone does not prove the link: a linked entry is either the first child
    // or has a previous one.
    if (!entry || !children_ || entry->parent_ != this ||
        (children_->getFirst() != entry && entry->getPrevious() == nullptr))
        return false;
    // The parent is cleared first because unlinking may destroy the entry. A caller that needs it
    // afterwards must hold its own reference, as relocate() does.
    entry->parent_ = nullptr;
    children_->unlink(entry); // releases the list's reference
    if (children_->isEmpty()) {
        children_->release();
        children_ = nullptr;
    }
    invalidateRowCache();
    return true;
}

void GTreeEntry::dropChildren()
{
    // Without the flag the next fetchChildren() asks the informer again.
    clearFlags(kFetched);
    if (CmIDLinkedList* list = children_) {
        // The member is cleared before the release, so that nothing running while the children are
        // destroyed finds them through this entry.
        children_ = nullptr;
        list->release();
    }
    invalidateRowCache();
}

int32_t GTreeEntry::compare(GTree* tree, GTreeEntry* a, GTreeEntry* b) const
{
    const bool reversed = sortKey_ < 0;
    GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
    // The informer's order needs data on both sides; in any other pairing the entries are ranked
    // by kind and then by own name.
    if (informer && a->data_ && b->data_) {
        const int32_t r = informer->compareEntries(a, b);
        return reversed ? -r : r;
    }
    const bool aFolder = a->isFolder();
    // Folders come after other entries, and editable ones after those that are not. A negative
    // sort key does not turn these two groups round, just the order inside them.
    if (aFolder != b->isFolder())
        return aFolder ? 1 : -1;
    const bool aEditable = a->hasFlag(kEditable);
    if (aEditable != b->hasFlag(kEditable))
        return aEditable ? 1 : -1;
    const int32_t r = a->name_.compare(b->name_);
    return reversed ? -r : r;
}

void GTreeEntry::insertSorted(GTree* tree, GTreeEntry* child)
{
    ensureChildList();
    // Without an informer, an entry with data and no own name offers nothing to compare, so it
    // goes to the end.
    const bool orderUnknown = !(tree && tree->getInformer()) && child->data_ && child->name_.isEmpty();
    GTreeEntry* last = getLastChild();
    // The end is tried first, so children that arrive in order cost one comparison each.
    if (orderUnknown || !last || compare(tree, last, child) <= 0) {
        children_->addLast(child);
        return;
    }
    GTreeEntry* first = getFirstChild();
    if (compare(tree, child, first) <= 0) {
        children_->addFirst(child);
        return;
    }
    // Inserting 20 between 10 and 30: 30 is greater, 10 is not, so the walk starts before the last
    // child, meets 10 and places 20 after it.
    for (GTreeEntry* c = last->getPreviousSibling(); c; c = c->getPreviousSibling()) {
        if (compare(tree, c, child) <= 0) {
            children_->insertAfter(c, child);
            return;
        }
    }
    // Reached when the comparisons contradict each other, since the first child was already found
    // to be smaller. The child is still placed, so it is not lost from the list.
    children_->addFirst(child);
}

void GTreeEntry::sortChildren(GTree* tree)
{
    if (!hasChildren() || !hasFlag(kSorted))
        return;
    std::vector<GTreeEntry*> entries = childrenOf(children_);
    if (entries.size() > 1) {
        UnownedWhile unowned(children_);
        // The entries keep their reference and parent pointer while they are out of the list; the
        // loops below must put back every one of them.
        children_->removeAll();
        // Short lists are built up entry by entry through insertSorted(); longer ones are sorted
        // in the vector, away from the links.
        if (entries.size() <= size_t(kInsertionSortLimit)) {
            for (GTreeEntry* e : entries)
                insertSorted(tree, e);
        } else {
            // Stable, so that equal entries keep their order and every view agrees.
            std::stable_sort(entries.begin(), entries.end(),
                             [this, tree](GTreeEntry* a, GTreeEntry* b) { return compare(tree, a, b) < 0; });
            for (GTreeEntry* e : entries)
                children_->addLast(e);
        }
    }
    invalidateRowCache();
}

void GTreeEntry::takeOut(GTreeEntry* child)
{
    // Unlike removeChild(), this keeps the list's reference, the parent pointer and a list that
    // becomes empty, so the child must be linked again at once.
    UnownedWhile unowned(children_);
    children_->unlink(child);
}

void GTreeEntry::resortChild(GTree* tree, GTreeEntry* child)
{
    if (!hasFlag(kSorted) || !child || child->parent_ != this || !children_)
        return;
    // A child whose title or data has changed may stand in the wrong place; the other children are
    // not compared among themselves.
    takeOut(child);
    insertSorted(tree, child);
    invalidateRowCache();
}

void GTreeEntry::reverseOrder()
{
    if (!hasFlag(kSorted) || !hasChildren())
        return;
    // The negated key makes compare() follow the new direction for children that come later.
    sortKey_ = int16_t(-sortKey_);
    std::vector<GTreeEntry*> entries = childrenOf(children_);
    {
        UnownedWhile unowned(children_);
        children_->removeAll();
        // Putting each entry in front of the last one turns 1, 2, 3 into 3, 2, 1 without a single
        // comparison.
        for (GTreeEntry* e : entries)
            children_->addFirst(e);
    }
    invalidateRowCache();
}

void GTreeEntry::abandonChildren()
{
    // The archive may still hold a child: it must not point back here.
    for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
        c->parent_ = nullptr;
    dropChildren();
}

void GTreeEntry::adoptChildren()
{
    // Needed after copying an entry, because the shared children still name the original as their
    // parent.
    for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
        c->parent_ = this;
}

bool GTreeEntry::readChildren(FArchive& archive, int32_t version)
{
    FByteStream* stream = archive.getStream();
    // Version 1 stored the whole list as one object; later versions store a count followed by one
    // record per child.
    if (version == 1) {
        CmObject* object = archive.readObject("CmIDLinkedList", true);
        // A null list is a valid entry without children, unless the archive reports an error.
        if (!object)
            return archive.getError() == kArchiveNoError;
        auto* list = static_cast<CmIDLinkedList*>(object);
        // A list that did not count its links lent their references to the archive.
        const bool counted = list->getOwnershipMode() != CmContainer::kModeNone;
        bool ok = true;
        // The loop runs on after a bad link, so that the references of the remaining links are
        // released as well; the children taken before it are dropped below.
        while (CmIDLink* link = list->removeFirst()) {
            if (!counted)
                link->retain();
            auto* child = link->isA("GTreeEntry") ? static_cast<GTreeEntry*>(link) : nullptr;
            if (!ok || !child || isPlaced(&archive, child, this, false)) {
                ok = false;
                link->release();
                continue;
            }
            ensureChildList();
            children_->addLast(child);
            child->parent_ = this;
            invalidateRowCache();
        }
        list->release();
        if (!ok)
            abandonChildren();
        return ok;
    }
    int32_t count = 0;
    // A count that the remaining bytes cannot hold is refused before the loop starts: with 40
    // bytes left and at least 4 per record, 10 children are the most.
    if (!stream || !stream->readInt32(count) || count < 0 ||
        count > settings_support::bytesLeft(archive) / kMinimumRecordSize)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject("GTreeEntry", true);
        if (!object) {
            const int32_t error = archive.getError();
            // A child that cannot be made is skipped and the error cleared, so the entry may end
            // up with fewer children than the count says. Other errors give up the whole list.
            if (error == kArchiveObjectReadFailed || error == kArchiveMissing) {
                archive.setError(kArchiveNoError);
                continue;
            }
            if (error != kArchiveNoError) {
                abandonChildren();
                return false;
            }
            continue; // a null record holds no child
        }
        auto* child = static_cast<GTreeEntry*>(object);
        if (isPlaced(&archive, child, this)) {
            // The reference just read belongs to this method, as the child never reached the list.
            child->release();
            abandonChildren();
            return false;
        }
        ensureChildList();
        children_->addLast(child);
        child->parent_ = this;
        invalidateRowCache();
    }
    return true;
}

bool GTreeEntry::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    if (version < 1 || version > kClassVersion || !stream)
        return false;
    // The fields come in the order write() stores them: data object, flags, children, name.
    CmObject* data = archive.readObject(nullptr, true);
    if (!data && archive.getError() != kArchiveNoError)
        return false;
    // An object enclosing this record would hold itself.
    if (data && (archive.isBeingRead(data) || isTreeObject(data))) {
        data->release();
        return false;
    }
    // The former object is released just when this entry held it; a borrowed one is left alone.
    if ((flags_ & kHoldsData) && data_)
        data_->release();
    data_ = data;
    // The archive handed over a reference to the data object: the entry keeps it.
    flags_ = int16_t(data_ ? (flags_ | kHoldsData) : (flags_ & ~kHoldsData));
    int16_t flags = 0;
    if (!stream->readInt16(flags))
        return false;
    // Whether the entry holds its data follows from the object just read, not from the stored bit.
    // A stored bit that disagreed would lose a reference or release one too many.
    flags_ = int16_t(data_ ? (flags | kHoldsData) : (flags & ~kHoldsData));
    if (!readChildren(archive, version) || !name_.read(archive))
        return false;
    // Fetched children mirror the model and may be out of date, so they go, and the entry closes
    // because nothing is left to show.
    if (flags_ & kFetched) {
        dropChildren();
        clearFlags(kExpanded);
    }
    clearFlags(kFetched);
    return true;
}

bool GTreeEntry::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.writeObject(data_, true) || !stream->writeInt16(flags_))
        return false;
    // Children listed by the informer can be fetched again, so a count of 0 is written in their
    // place. The count must equal the number of records that follow, as read() relies on it.
    const bool keepChildren = !hasFlag(kFetched) && hasChildren();
    if (!stream->writeInt32(keepChildren ? children_->getCount() : 0))
        return false;
    if (keepChildren)
        for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
            if (!archive.writeObject(c, true))
                return false;
    return name_.write(archive);
}

bool GTreeEntry::saveAttributes(FAttributes& attributes)
{
    if (data_)
        attributes.setObject("DataObject", data_);
    attributes.setInt("Flags", flags_);
    if (!name_.isEmpty())
        attributes.setString("Name", name_, true);
    // The same rule as in write(): fetched children are not stored.
    if (!hasFlag(kFetched))
        for (GTreeEntry* c = getFirstChild(); c; c = c->getNextSibling())
            attributes.appendObject("SubEntries", c);
    return true;
}

bool GTreeEntry::loadAttributes(FAttributes& attributes)
{
    // A missing data object leaves the present one in place, just as missing flags and a missing
    // name keep their values.
    if (CmObject* data = takeObject(attributes, "DataObject", nullptr)) {
        if (isTreeObject(data)) {
            data->release();
            // The counter carries the refusal to GTree::loadAttributes(), which compares it before
            // and after taking its root.
            ++refusedDataObjects;
            return false;
        }
        if ((flags_ & kHoldsData) && data_)
            data_->release();
        data_ = data;
    }
    int16_t flags = 0;
    if (attributes.getInt16("Flags", flags))
        flags_ = flags;
    // The hold flag is set from the data object here too, after the stored flags have replaced the
    // old ones.
    flags_ = int16_t(data_ ? (flags_ | kHoldsData) : (flags_ & ~kHoldsData));
    CmStr name;
    if (attributes.getString("Name", name))
        name_ = name;
    bool ok = true;
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* list = attributes.getObject("SubEntries");
    const bool handsOver = list && list->isA("CmLinkedList");
    while (CmObject* object = attributes.getNextObject("SubEntries", "GTreeEntry")) {
        auto* child = static_cast<GTreeEntry*>(object);
        // After this line one reference belongs to this method in both forms, which the child list
        // takes over or the refusal below releases.
        if (!handsOver)
            child->retain();
        if (isPlaced(nullptr, child, this)) {
            child->release();
            // A child placed elsewhere is left out and the load reports failure, but the others
            // are still taken in.
            ok = false;
            continue;
        }
        ensureChildList();
        children_->addLast(child);
        child->parent_ = this;
        invalidateRowCache();
    }
    if (flags_ & kFetched)
        clearFlags(kExpanded);
    clearFlags(kFetched);
    return ok;
}

// ---------------------------------------------------------------- GTree

GTree::GTree(const char* rootName, CmObject* rootData, int32_t flags) : flags_(flags)
{
    // The root is made in the body, after flags_ is set, because its constructor asks this tree
    // for the flags that decide on sorting and data ownership.
    root_ = new GTreeEntry(this, rootName, nullptr, rootData);
}

GTree::GTree(const GTree& other)
    : FShared(other), flags_(other.flags_), root_(other.root_), informer_(other.informer_),
      holdsInformer_(other.informer_ != nullptr)
{
    // Both trees share one root, so a change to the entries through one shows in the other.
    if (root_)
        root_->retain();
    if (informer_)
        informer_->retain();
}

GTree::~GTree()
{
    FDependencies::getTable().removeDependent(this, nullptr);
    if (root_)
        root_->release();
    // An informer may be used without being held; a copied tree retains its informer and so holds
    // it.
    if (informer_ && holdsInformer_)
        informer_->release();
}

GTreeEntry* GTree::setRoot(CmObject* dataObject)
{
    // The old root and what it holds may be destroyed here, so the caller needs its own reference
    // to a data object taken from it.
    if (root_)
        root_->release();
    root_ = new GTreeEntry(this, nullptr, nullptr, dataObject);
    setModified();
    return root_;
}

bool GTree::getEntryName(const GTreeEntry* entry, CmStr& name) const
{
    if (!entry)
        return false;
    if (CmObject* data = entry->getDataObject())
        return informer_ && informer_->getTitle(data, name);
    name = entry->getOwnName();
    return true;
}

bool GTree::isFolderObject(CmObject* object) const { return informer_ && informer_->hasChildren(object); }

GTreeEntry* GTree::addEntry(GTreeEntry* parent, const char* name)
{
    return parent ? parent->addChild(this, name, nullptr) : nullptr;
}

GTreeEntry* GTree::insertEntry(GTreeEntry* parent, CmObject* dataObject, const char* name)
{
    return parent ? parent->addChild(this, name, dataObject) : nullptr;
}

bool GTree::attachEntry(GTreeEntry* parent, GTreeEntry* entry)
{
    if (!parent || !entry)
        return false;
    if (informer_ && entry->getDataObject() && !informer_->hasChildren(entry->getDataObject()))
        entry->clearFlags(GTreeEntry::kFolder);
    return parent->insertChild(this, entry);
}

bool GTree::canInsert(GTreeEntry* target, CmObject* object) const
{
    if (!target || !target->hasFlag(GTreeEntry::kAcceptsChildren))
        return false;
    if (!informer_)
        return true;
    // The informer is given the target's data object, or the entry itself when it has none.
    CmObject* where = target->getDataObject() ? target->getDataObject() : target;
    return informer_->canInsert(object, where);
}

bool GTree::insertObjects(GTreeEntry* target, CmContainer& objects)
{
    if (!informer_ || !target || !target->getDataObject() || objects.isEmpty())
        return false;
    // The model accepts the objects first; entries are made after that, so a refusal leaves the
    // tree as it was.
    if (!informer_->insertObjects(objects, target))
        return false;
    CmIterator* it = objects.newIterator();
    while (CmObject* object = it->next())
        insertEntry(target, object, nullptr);
    delete it;
    return true;
}

bool GTree::canRemove(GTreeEntry* entry, bool nested) const
{
    if (!entry || entry == root_ || !entry->hasFlag(GTreeEntry::kEditable))
        return false;
    if (!informer_)
        return true;
    if (entry->getDataObject() && !informer_->canRemove(entry->getDataObject(), nested))
        return false;
    // One descendant that may not go keeps the whole subtree. nested is true below the top, so the
    // informer can tell the entry asked for from those that go with it.
    for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling())
        if (!canRemove(c, true))
            return false;
    return true;
}

bool GTree::removeEntry(GTreeEntry* entry)
{
    if (!entry || entry == root_ || !entry->getParent())
        return false;
    GTreeEntry* parent = entry->getParent();
    if (informer_ && parent->getDataObject() && entry->getDataObject()) {
        CmLinkedList objects;
        objects.add(entry->getDataObject());
        // The informer removes the object from the model first, and a refusal keeps the entry. The
        // tree marks itself modified just on the other path, where no informer takes part in the
        // change.
        if (!informer_->removeObjects(objects, parent->getDataObject()))
            return false;
        return parent->removeChild(entry);
    }
    setModified();
    return parent->removeChild(entry);
}

bool GTree::removeEntryFor(CmObject* object)
{
    GTreeEntry* entry = findEntry(object);
    return entry && removeEntry(entry);
}

bool GTree::removeEntries(CmContainer& entries)
{
    GTreeEntry* parent = nullptr;
    CmLinkedList objects;
    std::vector<GTreeEntry*> list;
    CmIterator* it = entries.newIterator();
    bool ok = true;
    while (CmObject* object = it->next()) {
        auto* entry = object->isA("GTreeEntry") ? static_cast<GTreeEntry*>(object) : nullptr;
        // The whole list is checked before anything is changed: a wrong object, the root, a
        // detached entry or a second parent refuses all of it.
        if (!entry || entry == root_ || !entry->getParent() || (parent && entry->getParent() != parent)) {
            ok = false;
            break;
        }
        parent = entry->getParent();
        list.push_back(entry);
        // Entries without data have nothing to remove in the model; they are unlinked with the
        // rest.
        if (entry->getDataObject())
            objects.add(entry->getDataObject());
    }
    delete it;
    if (!ok || !parent)
        return false;
    if (informer_ && parent->getDataObject()) {
        if (!informer_->removeObjects(objects, parent->getDataObject()))
            return false;
    } else {
        setModified();
    }
    // Unlinking waits until the iterator is gone and the model has agreed, as it may destroy the
    // entries.
    for (GTreeEntry* entry : list)
        parent->removeChild(entry);
    return true;
}

void GTree::dropRootChildren()
{
    if (root_)
        root_->dropChildren();
    setModified();
}

bool GTree::canMove(GTreeEntry* entry, GTreeEntry* target) const
{
    if (!entry || !entry->getParent() || !target || target == entry || target == entry->getParent())
        return false;
    if (!entry->hasFlag(GTreeEntry::kEditable) || !target->hasFlag(GTreeEntry::kAcceptsChildren))
        return false;
    if (informer_) {
        if (informer_->getOptions() & GTreeInformer::kNoDragging)
            return false;
        // As in canInsert(), an entry without data stands for itself.
        CmObject* what = entry->getDataObject() ? entry->getDataObject() : entry;
        CmObject* where = target->getDataObject() ? target->getDataObject() : target;
        if (!informer_->canInsert(what, where))
            return false;
    }
    // An entry cannot go below itself. The walk up from the target comes last, after the flags and
    // the informer have had their say.
    return !isAncestorOf(entry, target);
}

void GTree::fetchIfUnfetchedFolder(GTreeEntry* target)
{
    // Has to run before the model moves anything: a listing made afterwards could already contain
    // the moved object, and relocate() would then add a second entry for it.
    if (target->hasFlag(GTreeEntry::kFolder) && !target->hasFlag(GTreeEntry::kFetched))
        fetchChildren(target);
}

bool GTree::relocate(GTreeEntry* entry, GTreeEntry* target)
{
    GTreeEntry* old = entry->getParent();
    // removeChild() releases the list's reference, which may be the last one. With the extra one
    // the count goes 1, 2, 1, and insertChild() hands what remains to the target's list.
    entry->retain();
    if (!old->removeChild(entry)) {
        entry->release();
        return false;
    }
    if (!target->insertChild(this, entry)) {
        // The old parent takes the entry back together with the reference; it may come to stand at
        // another position among its siblings.
        old->insertChild(this, entry);
        return false;
    }
    return true;
}

bool GTree::moveEntry(GTreeEntry* entry, GTreeEntry* target)
{
    if (!entry || !target || !entry->getParent())
        return false;
    // Moving into the own subtree would cut it off the tree.
    if (target == entry || isAncestorOf(entry, target))
        return false;
    GTreeEntry* parent = entry->getParent();
    // The model is asked when entry, old parent and target all have data; otherwise the move
    // concerns the entries alone.
    if (informer_ && entry->getDataObject() && parent->getDataObject() && target->getDataObject()) {
        fetchIfUnfetchedFolder(target);
        CmLinkedList objects;
        objects.add(entry->getDataObject());
        if (!informer_->moveObjects(objects, parent->getDataObject(), target->getDataObject()))
            return false;
    }
    if (!relocate(entry, target))
        return false;
    setModified();
    return true;
}

bool GTree::moveEntries(CmContainer& entries, GTreeEntry* target)
{
    if (!target)
        return false;
    GTreeEntry* parent = nullptr;
    CmLinkedList objects;
    std::vector<GTreeEntry*> list;
    CmIterator* it = entries.newIterator();
    bool ok = true;
    while (CmObject* object = it->next()) {
        auto* entry = object->isA("GTreeEntry") ? static_cast<GTreeEntry*>(object) : nullptr;
        // The target may be neither one of the entries nor below one, and all entries must share
        // one parent. As in removeEntries(), one failure refuses the whole list.
        if (!entry || entry == target || isAncestorOf(entry, target) || !entry->getParent() ||
            (parent && entry->getParent() != parent)) {
            ok = false;
            break;
        }
        parent = entry->getParent();
        list.push_back(entry);
        if (entry->getDataObject())
            objects.add(entry->getDataObject());
    }
    delete it;
    if (!ok || !parent)
        return false;
    if (informer_ && parent->getDataObject() && target->getDataObject()) {
        fetchIfUnfetchedFolder(target);
        if (!informer_->moveObjects(objects, parent->getDataObject(), target->getDataObject()))
            return false;
        if (parent->hasFlag(GTreeEntry::kFetched) && target->hasFlag(GTreeEntry::kFetched)) {
            // When both ends are fetched, the informer updates them from the model and no entries
            // are moved here. If one end lies below the other, just the upper one is updated;
            // otherwise both are.
            if (!isAncestorOf(parent, target))
                informer_->updateEntry(target, false, true);
            if (!isAncestorOf(target, parent))
                informer_->updateEntry(parent, false, true);
            return true;
        }
    }
    for (GTreeEntry* entry : list)
        relocate(entry, target);
    setModified();
    return true;
}

bool GTree::hasChildren(GTreeEntry* entry, bool foldersOnly)
{
    if (!entry)
        return false;
    if (!entry->hasChildren()) {
        if (informer_ && entry->getDataObject()) {
            // A count from the informer saves listing the folder; a negative one means it cannot
            // tell, and the children are fetched to find out.
            const int32_t n = informer_->countChildren(entry->getDataObject(), foldersOnly);
            if (n >= 0)
                return n > 0;
        }
        if (!fetchChildren(entry))
            return false;
    }
    return (foldersOnly ? entry->countFolders(false) : entry->countChildren(false)) > 0;
}

bool GTree::fetchChildren(GTreeEntry* entry)
{
    if (!informer_ || !entry || !entry->hasFlag(GTreeEntry::kFolder) || !entry->getDataObject() ||
        entry->hasChildren())
        return false;
    if (entry->hasFlag(GTreeEntry::kFetched))
        return true;
    CmLinkedList objects;
    int32_t outFlags = 0;
    if (!informer_->getChildren(entry->getDataObject(), objects, outFlags))
        return false;
    // Set even when nothing was listed, so an empty folder is not listed again until
    // dropChildren() clears the flag.
    entry->setFlags(GTreeEntry::kFetched);
    bool sort = flags_ & kSortNewEntries;
    // Bit 0x1 turns the tree's own setting round for this folder: a sorting tree leaves it
    // unsorted, and an unsorted tree sorts it.
    if (outFlags & 0x1)
        sort = !sort;
    if (objects.isEmpty()) {
        entry->setFlag(GTreeEntry::kSorted, sort);
        return false;
    }
    // With bit 0x2 the given order is kept: children are appended without comparison, though the
    // folder is still marked as sorted for later insertions.
    const bool ordered = outFlags & 0x2;
    // Placing each of many children in order as it comes costs a walk per child; they are
    // appended and sorted once instead, as re-sorting would.
    const bool sortOnce = sort && !ordered && objects.getCount() > GTreeEntry::kInsertionSortLimit;
    // addChild() reads this flag to choose between placing and appending, so it is off while
    // children are appended and gets its real value after the loop.
    entry->setFlag(GTreeEntry::kSorted, sort && !ordered && !sortOnce);
    CmIterator* it = objects.newIterator();
    while (CmObject* object = it->next())
        insertEntry(entry, object, nullptr);
    delete it;
    entry->setFlag(GTreeEntry::kSorted, sort);
    if (sortOnce)
        entry->sortChildren(this);
    return true;
}

bool GTree::refetchChildren(GTreeEntry* entry)
{
    if (!entry || !entry->hasFlag(GTreeEntry::kFolder))
        return true;
    entry->dropChildren();
    if (entry->hasFlag(GTreeEntry::kExpanded)) {
        // Closing and opening again makes setExpanded() fetch, because the children are gone. If
        // the new listing is empty, the entry stays closed and the answer is false.
        setExpanded(entry, false);
        const bool ok = setExpanded(entry, true);
        if (entry->hasFlag(GTreeEntry::kSorted))
            entry->sortChildren(this);
        return ok;
    }
    return fetchChildren(entry);
}

bool GTree::setExpanded(GTreeEntry* entry, bool expand)
{
    if (!entry)
        return false;
    // An entry without children cannot be opened, but closing one works even when it is empty.
    if (expand && !entry->hasChildren()) {
        fetchChildren(entry);
        if (!entry->hasChildren())
            return false;
    }
    // The row values depend on the expanded state, so they are dropped just when it changes.
    if (entry->hasFlag(GTreeEntry::kExpanded) != expand)
        entry->invalidateRowCache();
    entry->setFlag(GTreeEntry::kExpanded, expand);
    return true;
}

bool GTree::setAllExpanded(bool expand)
{
    GTreeIterator it(this, GTreeIterator::kAll);
    while (GTreeEntry* entry = it.next())
        if (expand || entry != root_)
            setExpanded(entry, expand);
    return true;
}

bool GTree::setOpen(GTreeEntry* entry, bool on)
{
    if (!entry)
        return false;
    if (on)
        fetchChildren(entry);
    entry->setFlag(GTreeEntry::kOpen, on);
    return true;
}

void GTree::releaseFetchedChildren()
{
    GTreeIterator it(this, GTreeIterator::kAll);
    // The children of the entry just returned may go before the walk steps into them.
    while (GTreeEntry* entry = it.current()) {
        // The walk meets the ancestors as well, so each entry clears just its own value.
        entry->setRowCache(-1);
        if (entry->hasFlag(GTreeEntry::kFetched)) {
            entry->dropChildren();
            // An entry left open without children would show nothing below it; once closed,
            // opening it fetches anew.
            entry->clearFlags(GTreeEntry::kExpanded);
        }
        it.next();
    }
}

void GTree::sortAll()
{
    if (!root_)
        return;
    const int16_t key = root_->getSortKey();
    GTreeIterator it(this, GTreeIterator::kAll);
    while (GTreeEntry* entry = it.next()) {
        // The root's key, direction included, is given to every entry, but sortChildren()
        // rearranges just those marked as sorted.
        if (entry != root_)
            entry->setSortKey(key);
        entry->sortChildren(this);
    }
}

bool GTree::getSelection(CmContainer& list)
{
    return informer_ && informer_->getSelection(list, false, nullptr);
}

// ---------------------------------------------------------------- queries

GTreeEntry* GTree::findEntry(const CmObject* object) const
{
    GTreeIterator it(const_cast<GTree*>(this), GTreeIterator::kAll);
    // Identity decides here, so a null object finds the first entry without data; findEntryEqual()
    // passes over such entries.
    while (GTreeEntry* entry = it.next())
        if (entry->getDataObject() == object)
            return entry;
    return nullptr;
}

GTreeEntry* GTree::findEntryEqual(const CmObject* object) const
{
    GTreeIterator it(const_cast<GTree*>(this), GTreeIterator::kAll);
    while (GTreeEntry* entry = it.next())
        if (entry->getDataObject() && entry->getDataObject()->isEqual(object))
            return entry;
    return nullptr;
}

GTreeEntry* GTree::findParentOfEqual(const CmObject* object) const
{
    GTreeEntry* entry = findEntryEqual(object);
    return entry ? entry->getParent() : nullptr;
}

bool GTree::collectMatching(GTreeEntryPredicate& predicate, CmContainer& list) const
{
    bool added = false;
    GTreeIterator it(const_cast<GTree*>(this), GTreeIterator::kAll);
    while (GTreeEntry* entry = it.next())
        if (predicate.accept(entry) && list.add(entry))
            added = true;
    return added;
}

int32_t GTree::countEntries(int32_t filter) const
{
    int32_t n = 0;
    GTreeIterator it(const_cast<GTree*>(this), filter);
    while (it.next())
        ++n;
    return n;
}

int32_t GTree::indexOfEntry(const GTreeEntry* entry, int32_t filter) const
{
    int32_t index = 0;
    GTreeIterator it(const_cast<GTree*>(this), filter);
    while (GTreeEntry* e = it.next()) {
        // The index counts the entries that pass the filter, so an entry the filter leaves out
        // gives -1, like one from another tree.
        if (e == entry)
            return index;
        ++index;
    }
    return -1;
}

bool GTree::getPath(const GTreeEntry* entry, CmStr& text, char separator) const
{
    std::vector<const GTreeEntry*> chain;
    // The chain is gathered from the entry upwards and read backwards: a root "A" with a child "B"
    // and the separator "/" gives "A/B".
    for (const GTreeEntry* e = entry; e; e = e->getParent())
        chain.push_back(e);
    text = "";
    const char joint[2] = {separator, 0};
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        CmStr name;
        // A missing title ends the work, and text keeps the part built so far; callers should use
        // it on success alone.
        if (!getEntryName(*at, name))
            return false;
        if (at != chain.rbegin())
            text.append(joint);
        text.append(name.text());
    }
    return true;
}

bool GTree::read(FArchive& archive)
{
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    if (version < 0 || version > kClassVersion || !stream)
        return false;
    // The old root goes before the new one is read, so a failed read does not bring it back.
    if (root_) {
        root_->release();
        root_ = nullptr;
    }
    CmObject* root = archive.readObject("GTreeEntry", true);
    if (!root && archive.getError() != kArchiveNoError)
        return false;
    root_ = static_cast<GTreeEntry*>(root);
    // A root that is an entry still being read (the tree is its data object) would hold
    // the tree that holds it.
    if (root_ && (root_->getParent() || root_->getNext() || root_->getPrevious() || archive.isBeingRead(root_))) {
        root_->release();
        root_ = nullptr;
        return false;
    }
    // Records of version 0 hold no flags, and the tree keeps the ones it has.
    if (version > 0) {
        int32_t flags = 0;
        if (!stream->readInt32(flags))
            return false;
        flags_ = flags;
    }
    clearModified();
    return true;
}

bool GTree::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    clearModified();
    // A fetched root is written as null, which read() accepts as a tree without a root.
    GTreeEntry* stored = root_ && !root_->hasFlag(GTreeEntry::kFetched) ? root_ : nullptr;
    return archive.writeObject(stored, true) && stream->writeInt32(flags_);
}

bool GTree::saveAttributes(FAttributes& attributes)
{
    clearModified();
    if (root_ && !root_->hasFlag(GTreeEntry::kFetched))
        attributes.setObject("Root", root_);
    attributes.setInt("Flags", flags_);
    return true;
}

bool GTree::loadAttributes(FAttributes& attributes)
{
    if (root_) {
        root_->release();
        root_ = nullptr;
    }
    // Entries are made inside takeObject(), where a refusal is not reported, so a counter that has
    // moved shows that one of them refused its data. The whole root is then given up.
    const int64_t refusedBefore = refusedDataObjects;
    root_ = static_cast<GTreeEntry*>(takeObject(attributes, "Root", "GTreeEntry"));
    if (refusedDataObjects != refusedBefore || (root_ && root_->getParent())) {
        if (root_)
            root_->release();
        root_ = nullptr;
        return false;
    }
    int32_t flags = 0;
    // Missing flags leave the present ones unchanged.
    if (attributes.getInt32("Flags", flags))
        flags_ = flags;
    clearModified();
    return true;
}

void registerTreeClasses()
{
    registerClass<GTree>(FShared::classRecord(), &createDefaultInstance<GTree>, GTree::kClassVersion);
    registerClass<GContainerTree>(GTree::classRecord(), &createDefaultInstance<GContainerTree>, 0);
    registerClass<GTreeEntry>(CmIDLink::classRecord(), &createDefaultInstance<GTreeEntry>, GTreeEntry::kClassVersion);
}

} // namespace lumetra
