// Snapshots of a device node: the normalized values of its parameters and, record by
// record, those of its sub-nodes, in an attribute tree.
#include <new>

#include "devices/core/PDeviceNode.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {
// The two lists run in parallel: the n-th tag belongs to the n-th value, and nothing else ties
// them together.
constexpr const char* kTags = "Parameter Tags";
constexpr const char* kValues = "Parameter Values";
constexpr const char* kSubSnapshots = "SubSnapshots";
constexpr const char* kSubName = "SubNodeName";
constexpr const char* kSubIndex = "SubNodeIndex";
constexpr const char* kSubClass = "SubNodeClass";
} // namespace

bool PDeviceNode::saveSnapshot(FAttributes& attributes) { return storeSnapshot(attributes, 0) == SnapshotResult::stored; }

// Works depth first and stops at the first failure, without taking back what it has already put
// into the attributes.
PDeviceNode::SnapshotResult PDeviceNode::storeSnapshot(FAttributes& attributes, int32_t depth)
{
    // The outermost node has depth 0, so 64 levels pass and a node at depth 64 fails the whole
    // snapshot.
    if (depth >= kMaxNesting)
        return SnapshotResult::failed;
    bool stored = false;
    const int32_t count = getParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t tag = getParameterValue(i);
        if (tag < 0)
            return SnapshotResult::failed;
        UValue* value = queryParameterKind5(tag);
        if (!value)
            return SnapshotResult::failed;
        if (!attributes.appendInt(kTags, tag) || !attributes.appendFloat(kValues, value->getNormalized()))
            return SnapshotResult::failed;
        stored = true;
    }
    const int32_t children = getChildCount();
    for (int32_t i = 0; i < children; ++i) {
        auto* child = dynamic_cast<PDeviceNode*>(getChild(i));
        if (!child)
            return SnapshotResult::failed;
        auto* record = new (std::nothrow) FAttributes();
        if (!record)
            return SnapshotResult::failed;
        // A sub-node without parameters or children still gets its record, so that a
        // device holding one can be stored and restored.
        const bool ok = record->setString(kSubName, child->FNode::getName(), true) &&
                        record->setInt(kSubIndex, i) &&
                        record->setString(kSubClass, child->getConstructionName(), true) &&
                        child->storeSnapshot(*record, depth + 1) != SnapshotResult::failed &&
                        attributes.appendAttributes(kSubSnapshots, record);
        // The append comes last in the chain, so a record that failed earlier never hangs in the
        // parent, and only this path releases it.
        if (!ok) {
            record->release();
            return SnapshotResult::failed;
        }
        stored = true;
    }
    // Empty is fine for a sub-node, whose record is kept, but makes saveSnapshot answer false.
    return stored ? SnapshotResult::stored : SnapshotResult::empty;
}

bool PDeviceNode::loadSnapshot(FAttributes& attributes) { return restoreSnapshot(attributes, 0); }

// Tries three matches in turn: the stored position with name and class, the first child of that
// name if its class fits, and last the position with the class alone. A node renamed since, but
// still third among the children, is thus found by index 2.
PDeviceNode* PDeviceNode::findSnapshotTarget(const CmStr& name, int64_t index, const CmStr& className) const
{
    auto childAt = [this](int64_t at) -> PDeviceNode* {
        if (at < 0 || at >= getChildCount())
            return nullptr;
        return dynamic_cast<PDeviceNode*>(getChild(int32_t(at)));
    };
    auto sameClass = [&className](const PDeviceNode* node) {
        return node->getConstructionName().compare(className) == 0;
    };
    PDeviceNode* byIndex = childAt(index);
    if (byIndex && byIndex->FNode::getName().compare(name) == 0 && sameClass(byIndex))
        return byIndex;
    const int32_t count = getChildCount();
    for (int32_t i = 0; i < count; ++i) {
        auto* child = dynamic_cast<PDeviceNode*>(getChild(i));
        if (child && child->FNode::getName().compare(name) == 0) {
            if (sameClass(child))
                return child;
            // Only the first child of that name counts; with the wrong class the search falls back
            // to the position.
            break;
        }
    }
    if (byIndex && sameClass(byIndex))
        return byIndex;
    return nullptr;
}

bool PDeviceNode::restoreSnapshot(FAttributes& attributes, int32_t depth)
{
    if (depth >= kMaxNesting)
        return false;
    // Reading moves through each list, so a second load of the same attributes has to start from
    // the front again.
    attributes.rewind(kTags);
    attributes.rewind(kValues);
    attributes.rewind(kSubSnapshots);
    for (;;) {
        int64_t tag = 0;
        double stored = 0.0;
        if (!attributes.getNextInt(kTags, tag) || !attributes.getNextFloat(kValues, stored))
            break;
        const float value = float(stored);
        // Written as a negated range so that NaN fails too; the tag is checked before it is
        // narrowed to 32 bits.
        if (tag < 0 || tag > INT32_MAX || !(value >= 0.0f && value <= 1.0f))
            return false;
        UValue* object = queryParameterKind5(int32_t(tag));
        if (!object)
            return false;
        // Values take effect one by one, so a later bad entry returns false with the earlier ones
        // already set.
        object->setNormalized(value);
    }
    bool result = true;
    while (FAttributes* record = attributes.getNextAttributes(kSubSnapshots)) {
        CmStr name;
        CmStr className;
        int64_t index = 0;
        // A stored empty text reads as missing; a key that is present but empty still
        // counts as present.
        const bool hasName = record->contains(kSubName);
        const bool hasClass = record->contains(kSubClass);
        record->getString(kSubName, name);
        record->getString(kSubClass, className);
        if (!hasName || !hasClass || !record->getInt64(kSubIndex, index)) {
            // A record that cannot be placed only spoils the result; the records after it are
            // still restored.
            result = false;
        } else if (PDeviceNode* target = findSnapshotTarget(name, index, className)) {
            if (!target->restoreSnapshot(*record, depth + 1))
                result = false;
        } else {
            result = false;
        }
        record->release();
    }
    return result;
}

} // namespace lumetra
