/*
 * Joins the reference counting that components see to the counting of shared objects. A plain
 * object answers for itself, so both faces move one count. A delegating object passes all three
 * operations to its outer object, and its own lifetime stays with its FShared count.
 */
#include "foundation/misc/CmUnknown.h"

#include "foundation/misc/FModuleUses.h"
#include "foundation/object/FClass.h"

namespace lumetra {

// ---------------------------------------------------------------- CmUnknown

int32_t CmUnknown::faceQuery(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    if (sameInterfaceID(iid, unknownInterfaceID().getBytes())) {
        // The reference is added for the caller, who must release it.
        faceAddRef();
        *object = static_cast<CmUnknownInterface*>(static_cast<CmInterfaceFace*>(this));
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

uint32_t CmUnknown::faceAddRef()
{
    retain();
    return uint32_t(getRetainCount());
}

uint32_t CmUnknown::faceRelease()
{
    // Read before the release, which may delete this object; no member may be touched afterwards.
    const int32_t remaining = getRetainCount() - 1;
    FShared::release();
    return remaining > 0 ? uint32_t(remaining) : 0;
}

// ---------------------------------------------------------------- CmDelegatingUnknown

CmDelegatingUnknown::CmDelegatingUnknown(CmUnknownInterface* outer, FModuleUses* module)
    : outer_(outer), module_(module)
{
    if (module_)
        module_->addUse();
}

CmDelegatingUnknown::CmDelegatingUnknown(const CmDelegatingUnknown& other)
    : CmUnknown(other), CmDelegatingFace(), outer_(other.outer_), module_(other.module_)
{
    // Both destructors release, so without a count of its own the copy would give up the
    // original's reference.
    if (outer_)
        outer_->addRef();
    if (module_)
        module_->addUse();
}

CmDelegatingUnknown::~CmDelegatingUnknown()
{
    // The module's use is given up last, since the outer object's code may live in that module.
    if (outer_)
        outer_->release();
    if (module_)
        module_->releaseUse();
}

int32_t CmDelegatingUnknown::faceQuery(const uint8_t* iid, void** object)
{
    if (!outer_) {
        if (object)
            *object = nullptr;
        return kCmResultNoInterface;
    }
    return outer_->queryInterface(iid, object);
}

// Only the outer object's count moves, so a surplus release here would drop the reference this
// object holds.
uint32_t CmDelegatingUnknown::faceAddRef() { return outer_ ? outer_->addRef() : 0; }

uint32_t CmDelegatingUnknown::faceRelease() { return outer_ ? outer_->release() : 0; }

bool CmDelegatingUnknown::isEqual(const CmObject* other) const
{
    // Differing outer objects do not matter, and two objects without a module are equal.
    if (other && other->isA("CmDelegatingUnknown"))
        return static_cast<const CmDelegatingUnknown*>(other)->module_ == module_;
    return other == this;
}

void registerUnknownClasses()
{
    // Registered first, because its record is the parent passed for the delegating class.
    const FClass& unknown = registerClass<CmUnknown>(FShared::classRecord(), &createDefaultInstance<CmUnknown>);
    registerClass<CmDelegatingUnknown>(&unknown, &createDefaultInstance<CmDelegatingUnknown>);
    registerClass<CmUID>(FShared::classRecord(), &createDefaultInstance<CmUID>);
}

} // namespace lumetra
