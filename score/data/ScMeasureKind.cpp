/*
 * Keeps the chosen bar line kinds as records in one list on the project root, and changes them
 * through a command that is its own inverse. EditMeasure turns its time into a bar, finds that
 * bar's record and trades its kind and wings with it, so that after each run the command holds
 * what the bar had before. Kind 0 in the command means that no record should remain. Views are
 * told only when something changed.
 */
#include "score/data/ScMeasureKind.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MRoot.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScoreViews.h"
#include "transport/TSignatureMap.h"

#include <utility>

namespace lumetra {

bool ScMeasureKind::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(bar) && s->writeInt16(kind) && s->writeInt16(flags);
}

bool ScMeasureKind::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int16_t b = 0, k = 0, f = 0;
    // Read into locals, so a short record keeps its old bar and with it its place in the sorted
    // list.
    if (!s || !s->readInt16(b) || !s->readInt16(k) || !s->readInt16(f))
        return false;
    bar = b;
    kind = k;
    flags = f;
    return true;
}

CmLinkedList* ScMeasureKind::listOf(MRoot* root, bool make)
{
    if (!root)
        return nullptr;
    CmObject* held = root->getAttributes().getObject(kAttributeId, "CmLinkedList");
    if (held || !make)
        return static_cast<CmLinkedList*>(held);
    auto* list = new CmLinkedList();
    list->setOwnershipMode(CmContainer::kModeOwned);
    // The root's attributes own the new list; callers get a borrowed pointer and must not delete
    // it.
    root->getAttributes().setObject(kAttributeId, list, CmContainer::kModeOwned);
    return list;
}

ScMeasureKind* ScMeasureKind::find(MRoot* root, int16_t bar)
{
    CmLinkedList* list = listOf(root, false);
    // A null root gives no list and so no record. Members of another class are passed over.
    for (int32_t i = 0; list && i < list->getCount(); ++i)
        if (auto* record = dynamic_cast<ScMeasureKind*>(list->at(i)); record && record->bar == bar)
            return record;
    return nullptr;
}

// --- EditMeasure ----------------------------------------------------------------------------

EditMeasure::EditMeasure(MRoot* root, int32_t time, int16_t kind, uint8_t wings)
    : root_(retainIfSet(root)), time_(time), kind_(kind), wings_(wings)
{
}

// Each copy of the command holds its own reference to the root, matching the release in the
// destructor.
EditMeasure::EditMeasure(const EditMeasure& other)
    : MCommand(other), root_(retainIfSet(other.root_)), time_(other.time_), kind_(other.kind_), wings_(other.wings_)
{
}

EditMeasure::~EditMeasure() { releaseIfSet(root_); }

void EditMeasure::execute()
{
    if (exchange())
        ScoreViews::broadcast(ScoreViews::kSavedRestored);
}

bool EditMeasure::exchange()
{
    TSignatureMap* signatures = root_ ? root_->getSignatureMap() : nullptr;
    TBarPosition position;
    // Everything that can fail is tested before the list is made, so a failed run leaves the root
    // without an empty list. The upper bound protects the narrowing to int16.
    if (!signatures || !signatures->getBarPosition(time_, position) || position.bar < 0 || position.bar > INT16_MAX)
        return false;
    const auto bar = int16_t(position.bar);
    CmLinkedList* list = ScMeasureKind::listOf(root_, true);
    if (ScMeasureKind* record = ScMeasureKind::find(root_, bar)) {
        if (kind_ == 0) {
            // The old kind and wings are taken before the removal, as the record may not outlive
            // it.
            kind_ = record->kind;
            wings_ = uint8_t(record->flags & ScMeasureKind::kWings);
            list->remove(record);
        } else {
            // With kind 3 on the bar and 5 in the command, the record gets 5 and the command keeps
            // 3, so the next run restores 3.
            std::swap(kind_, record->kind);
            const auto flags = int16_t(wings_ ? ScMeasureKind::kWings : 0);
            wings_ = uint8_t(record->flags & ScMeasureKind::kWings);
            record->flags = flags;
        }
        return true;
    }
    auto* record = new ScMeasureKind(bar, kind_, int16_t(wings_ ? ScMeasureKind::kWings : 0));
    int32_t at = 0;
    // Stops at the first later bar: among bars 2, 5 and 9, a new bar 7 goes to index 2. With no
    // later bar it goes to the end.
    while (at < list->getCount()) {
        const auto* other = dynamic_cast<const ScMeasureKind*>(list->at(at));
        if (other && other->bar > bar)
            break;
        ++at;
    }
    list->insertAt(at, record);
    // The bar had no record, so the next run must remove this one, which kind 0 brings about.
    kind_ = 0;
    wings_ = 0;
    return true;
}

void registerScoreMeasureKindClasses()
{
    registerClass<ScMeasureKind>(CmObject::classRecord(), &createDefaultInstance<ScMeasureKind>);
    registerClass<EditMeasure>(MCommand::classRecord(), &createDefaultInstance<EditMeasure>);
}

} // namespace lumetra
