/*
 * Hands a visitor its group callback and registers the class under El's class record with a
 * default-instance factory.
 */
#include "score/spacing/SyncGroup.h"

#include "foundation/object/FClass.h"
#include "score/model/ElVisitor.h"

namespace lumetra {

bool SyncGroup::accept(ElVisitor& visitor) { return visitor.visitSyncGroup(this); }

void registerSyncGroupClass() { registerClass<SyncGroup>(El::classRecord(), &createDefaultInstance<SyncGroup>, 0); }

} // namespace lumetra
