/*
 * Gathers edits to a node as flags and one merged range, passes the notification to the root when
 * there is one, and empties the collection in didChange. Reading a musical domain and changing the
 * root end in keepRootMaps, which puts the node on its root's maps. User counts and root changes
 * travel down through accessors and child events. The in-memory copy mode selects the stream
 * format of the domain, so writer and reader must run in the same mode.
 */
#include "model/MDataNode.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace lumetra {

namespace {

struct InMemoryCopy {
    bool on = false;
    // The maps written while the mode is on: the only references a read in that mode
    // may turn back into maps.
    std::vector<const void*> maps;
};

InMemoryCopy& inMemoryCopy()
{
    static InMemoryCopy* state = new InMemoryCopy;
    return *state;
}

// The address itself is the stored form. Recording it here is what lets readMapReference accept it
// later; a repeated map is listed once, and null is recorded like any other value.
bool writeMapReference(FByteStream& stream, const void* map)
{
    auto& known = inMemoryCopy().maps;
    if (std::find(known.begin(), known.end(), map) == known.end())
        known.push_back(map);
    return stream.writeInt64(int64_t(reinterpret_cast<uintptr_t>(map)));
}

// The value is only compared with the recorded addresses, not dereferenced, so an address that was
// not written in this mode makes the read fail. The output is already set in that case and must
// not be used.
bool readMapReference(FByteStream& stream, const void*& map)
{
    int64_t value;
    if (!stream.readInt64(value))
        return false;
    map = reinterpret_cast<const void*>(uintptr_t(value));
    const auto& known = inMemoryCopy().maps;
    return std::find(known.begin(), known.end(), map) != known.end();
}

} // namespace

void MDataNode::setInMemoryCopyMode(bool on)
{
    inMemoryCopy().on = on;
    // A musical domain written before this point can be read in a later period only if the same
    // maps are written again there.
    if (!on)
        inMemoryCopy().maps.clear();
}

bool MDataNode::isInMemoryCopyMode() { return inMemoryCopy().on; }

MDataNode::MDataNode(const char* name) : GModel(name) {}

MDataNode::MDataNode(const MDataNode& other) : GModel(other), root_(other.root_), domain_(other.domain_) {}

MDataNode::~MDataNode()
{
    // The root may still hold a posted update for this node, which must not be delivered after
    // destruction.
    if (root_)
        root_->cancelUpdate(this);
    userEvents_.clear();
}

void MDataNode::deferChanged(int32_t hint)
{
    if (root_) {
        // A refused update has no later delivery to clear the flags and range, so they are cleared
        // now.
        if (!root_->postUpdate(this, hint))
            didChange();
        return;
    }
    CmObject::deferChanged(hint);
}

void MDataNode::didChange()
{
    resetChangedRange();
    changeFlags_ = 0;
}

bool MDataNode::write(FArchive& archive)
{
    if (!GModel::write(archive))
        return false;
    if (!isInMemoryCopyMode())
        return domain_.write(archive) && archive.getError() == kArchiveNoError;
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(domain_.getId()))
        return false;
    if (domain_.isMusical())
        return writeMapReference(*stream, domain_.getTempoMap()) &&
               writeMapReference(*stream, domain_.getSignatureMap());
    return stream->writeDouble(1.0 / domain_.getPeriod());
}

bool MDataNode::read(FArchive& archive)
{
    if (!GModel::read(archive))
        return false;
    if (!isInMemoryCopyMode()) {
        if (!domain_.read(archive) || archive.getError() != kArchiveNoError)
            return false;
        keepRootMaps();
        return true;
    }
    FByteStream* stream = archive.getStream();
    int32_t id;
    if (!stream || !stream->readInt32(id) || !isTimeDomainId(id))
        return false;
    if (id == kDomainMusical) {
        const void* tempo = nullptr;
        const void* signature = nullptr;
        if (!readMapReference(*stream, tempo) || !readMapReference(*stream, signature))
            return false;
        domain_.setMaps(static_cast<TTempoMap*>(const_cast<void*>(tempo)),
                        static_cast<TSignatureMap*>(const_cast<void*>(signature)));
        keepRootMaps();
        return true;
    }
    double unitsPerSecond;
    // The negated tests also reject NaN, for which both comparisons are false, and the upper bound
    // rejects infinity.
    if (!stream->readDouble(unitsPerSecond) || !(unitsPerSecond > 0.0) || !(unitsPerSecond < 1e12))
        return false;
    domain_ = TTimeDomain(id, unitsPerSecond);
    return true;
}

bool MDataNode::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name", name_, true);
    auto* domain = new FAttributes;
    domain_.saveAttributes(*domain);
    if (!attributes.setAttributes("Domain", domain, true))
        domain->release();
    return true;
}

bool MDataNode::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (attributes.getString("Name", name))
        name_ = name;
    if (FAttributes* domain = attributes.getAttributes("Domain"))
        if (domain_.loadAttributes(*domain))
            keepRootMaps();
    return true;
}

void MDataNode::setName(const char* name)
{
    if (std::strcmp(name_.text(), name ? name : "") == 0)
        return;
    GModel::setName(name);
    setChangeFlags(kChangedName);
    changed(1);
}

void MDataNode::addUserEvent(MEvent* event)
{
    if (event)
        userEvents_.push_back(event);
}

void MDataNode::removeUserEvent(MEvent* event)
{
    // From the back: the user that came last usually leaves first (a copy, a read that is
    // let go), so a node shown by thousands of events does not scan them all each time.
    auto at = std::find(userEvents_.rbegin(), userEvents_.rend(), event);
    // The base of a reverse iterator lies one past its element, hence the step. In a list A, B, A,
    // removing A erases the last entry and leaves A, B; one call takes out one entry.
    if (at != userEvents_.rend())
        userEvents_.erase(std::next(at).base());
}

void MDataNode::addUser(MDataNode* from) { addUsers(from, 1); }
void MDataNode::removeUser(MDataNode* from) { addUsers(from, -1); }

void MDataNode::countUsers(MDataNode* from, int32_t sign)
{
    userCount_ += sign * (from ? from->userCount_ : 1);
    setChangeFlags(kChangedUsers);
    changed(1);
}

// With 2 users here and 3 in `from`, adding makes the count 5, shows 3 during the descent, then
// restores 5. Removing subtracts 3 but still shows a positive 3, as the choice of call on the
// child carries the sign.
void MDataNode::addUsers(MDataNode* from, int32_t sign)
{
    const int32_t increment = from ? from->userCount_ : 1;
    countUsers(from, sign);
    // The children's nodes grow by the same increment: for the descent this node counts
    // as the increment, then its own count comes back.
    const int32_t own = userCount_;
    userCount_ = increment;
    if (MAccessor* accessor = createAccessor(kRead)) {
        while (MEvent* child = accessor->next())
            sign > 0 ? child->addNodeUser(this) : child->removeNodeUser(this);
        accessor->release();
    }
    userCount_ = own;
}

void MDataNode::extendChangedRange(double start, double end, bool setFlag)
{
    // The empty values let a first range through unchanged: 4 to 8 gives 4 and 8, and 2 to 5 after
    // it widens that to 2 to 8.
    changedStart_ = std::min(changedStart_, start);
    changedEnd_ = std::max(changedEnd_, end);
    if (setFlag)
        setChangeFlags(kChangedRange);
}

void MDataNode::eventChanged(MEvent* event, bool setFlag)
{
    double start, end;
    event->getRange(start, end, false);
    extendChangedRange(start, end, setFlag);
    if (MEvent* user = getFirstUserEvent(); user && user->isTrackEvent())
        setChangeFlags(kChangedTrackContent);
}

bool MDataNode::getChangedRange(double& start, double& end) const
{
    start = changedStart_;
    end = changedEnd_;
    // An empty range gives false, with 9e15 and 0 left in the outputs; a range of zero length,
    // such as 4 to 4, counts as a change.
    return !(start > end);
}

void MDataNode::keepRootMaps()
{
    if (!root_ || !domain_.isMusical())
        return;
    TTempoMap* tempo = root_->getTempoMap();
    TSignatureMap* signature = root_->getSignatureMap();
    if (tempo && signature && (domain_.getTempoMap() != tempo || domain_.getSignatureMap() != signature))
        domain_.setMaps(tempo, signature);
}

void MDataNode::resetChangedRange()
{
    changedStart_ = kEmptyStart;
    changedEnd_ = kEmptyEnd;
}

void MDataNode::setRoot(MRoot* root)
{
    if (root == root_)
        return;
    // Pending changes are dropped, and the update posted with the old root is cancelled while
    // root_ still points to it. keepRootMaps comes after the assignment because it reads root_.
    didChange();
    if (root_)
        root_->cancelUpdate(this);
    root_ = root;
    keepRootMaps();
    if (MAccessor* accessor = createAccessor(kUnlocked)) {
        while (MEvent* child = accessor->next())
            child->setRoot(root);
        accessor->release();
    }
}

bool MDataNode::showsItself()
{
    // An explicit stack replaces recursion, so depth does not use up the call stack. The seen set
    // ends the walk even on a loop that bypasses this node: with X showing A, A showing B and B
    // showing A, X gets false.
    std::vector<MDataNode*> pending{this};
    std::unordered_set<MDataNode*> seen{this};
    while (!pending.empty()) {
        MDataNode* node = pending.back();
        pending.pop_back();
        MAccessor* accessor = node->createAccessor(kUnlocked);
        if (!accessor)
            continue;
        bool shows = false;
        while (MEvent* event = accessor->next()) {
            MDataNode* shown = event->getNode();
            if (shown == this) {
                shows = true;
                break;
            }
            if (shown && seen.insert(shown).second)
                pending.push_back(shown);
        }
        accessor->release();
        if (shows)
            return true;
    }
    return false;
}

void MDataNode::notifyTrackOwner()
{
    // The track event is told directly, without the root's deferred delivery.
    if (MEvent* user = getFirstUserEvent(); user && user->isTrackEvent())
        user->update(this, 1);
}

void registerDataNodeClasses()
{
    registerClass<MDataNode>(GModel::classRecord(), &createDefaultInstance<MDataNode>);
}

} // namespace lumetra
