/*
 * Stores a model's name in an archive or as an attribute and reads it back from either.
 */
#include "framework/GModel.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

UView* GModel::createView(int32_t) { return nullptr; }

bool GModel::read(FArchive& archive)
{
    // Read into a local, so that a failed read leaves the old name whole; loadAttributes does the
    // same. The archive's error state counts as well as the result.
    CmStr name;
    if (!name.read(archive) || archive.getError() != kArchiveNoError)
        return false;
    name_ = std::move(name);
    return true;
}

bool GModel::write(FArchive& archive) { return name_.write(archive) && archive.getError() == kArchiveNoError; }

bool GModel::saveAttributes(FAttributes& attributes) { return attributes.setString("Name", name_, true); }

bool GModel::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (!attributes.getString("Name", name))
        return false;
    name_ = std::move(name);
    return true;
}

void registerModelClasses() { registerClass<GModel>(FShared::classRecord(), &createDefaultInstance<GModel>); }

} // namespace lumetra
