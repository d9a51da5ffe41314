#include "project/document/ProjectArchiveClasses.h"

#include "foundation/object/FArchive.h"
#include "model/MArchiveClasses.h"

namespace lumetra {

namespace {

class ProjectClasses : public FClassFilter {
public:
    explicit ProjectClasses(const FClassAllowList* own) : own_(own) {}
    bool allows(const FClass& record) const override
    {
        return own_->allows(record) || modelArchiveClasses().allows(record);
    }

private:
    const FClassAllowList* own_;
};

} // namespace

const FClassFilter& projectArchiveClasses()
{
    static const FClassAllowList* own = new FClassAllowList{"PArrangement", "PArrangeSetup", "PDrumMapPool", "PDrumMap",
                                                            "PDrumMapEntry", "MGridQuantize", "PAppVersion",
                                                            "UTextEditorBuffer"};
    static const ProjectClasses* classes = new ProjectClasses(own);
    return *classes;
}

} // namespace lumetra
