// Stored column lists come from settings files and exchanged XML object files: any bytes
// must give a list that holds only columns, each once, or a clean refusal. Inputs that
// start with "<" are read as an XML object file, others as a binary archive.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/WindowsRegistration.h"

#include <cstdlib>

namespace {

using namespace lumetra;

void check(const UColumnList& list)
{
    const int32_t count = list.countColumns();
    if (list.countShownColumns() > count)
        std::abort();
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const UColumn* column = list.getColumnAt(i);
        if (!column || !column->isA("UColumn") || list.indexOf(column) != i)
            std::abort();
        int32_t left = 0, right = 0;
        if (!list.getColumnExtentAt(i, left, right))
            std::abort();
        if (column->isShown())
            total += column->getWidth();
        list.getColumnAtPosition(left);
        (void)column->getTitle().text();
    }
    if (int64_t(int32_t(total)) == total && list.getTotalWidth() != int32_t(total))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerWindows(), true);
    (void)registered;
    static const FClassAllowList allowed{"UColumnList", "UColumn"};
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    if (size > 0 && data[0] == '<') {
        auto* list = new UColumnList;
        list->addColumn(40, "made before", -1, 0);
        {
            FXmlArchive archive(&stream, false);
            archive.setClassFilter(&allowed);
            if (archive.readElement("Table") && archive.restoreRoot("Columns", list))
                check(*list);
        }
        list->release();
    } else {
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        if (CmObject* object = archive.readSharedObject("UColumnList")) {
            check(*static_cast<UColumnList*>(object));
            object->release();
        }
    }
    FArchive::releaseKeptObjects();
    return 0;
}
