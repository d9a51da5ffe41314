#include "ui/controls/UPlugView.h"

#include "foundation/misc/CmUnknownInterface.h"
#include "foundation/object/FClass.h"

namespace lumetra {

UPlugView::UPlugView(const URect& frame, const char* name, CmUnknownInterface* plugView)
    : UView(frame, name), plugView_(plugView)
{
}

UPlugView::~UPlugView()
{
    if (plugView_)
        plugView_->release();
}

void registerPlugViewClass() { registerClass<UPlugView>(UView::classRecord(), &createDefaultInstance<UPlugView>); }

} // namespace lumetra
