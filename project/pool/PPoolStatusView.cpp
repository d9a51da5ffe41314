#include "project/pool/PPoolStatusView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace lumetra {

PPoolStatusView::PPoolStatusView(const PPoolStatusView& other)
    : UFrame(other), pool_(other.pool_), countsValid_(other.countsValid_), audioFiles_(other.audioFiles_),
      used_(other.used_), externFiles_(other.externFiles_), totalSize_(other.totalSize_)
{
}

void PPoolStatusView::setPool(PPool* pool)
{
    pool_ = pool;
    countsValid_ = false;
}

void PPoolStatusView::update(CmObject* sender, int32_t)
{
    if (!sender || !(sender->isA("PMediaDescriptor") || sender->isA("GTree")))
        return;
    countsValid_ = false;
    invalidateAll();
}

void PPoolStatusView::onDetached(UView* parent)
{
    countsValid_ = false;
    UFrame::onDetached(parent);
}

void PPoolStatusView::count()
{
    if (countsValid_)
        return;
    audioFiles_ = used_ = externFiles_ = 0;
    totalSize_ = 0.0;
    GTree* tree = pool_ ? pool_->getTree() : nullptr;
    if (tree) {
        // Clips that share a file count once towards the size.
        std::vector<FPath*> paths;
        std::unordered_set<std::string> seen;
        GTreeIterator rows(tree, GTreeIterator::kDataOnly | GTreeIterator::kDescend);
        while (GTreeEntry* entry = rows.next()) {
            auto* item = dynamic_cast<PMediaDescriptor*>(entry->getDataObject());
            if (!item)
                continue;
            if (item->isA("PAudioClip")) {
                ++audioFiles_;
                if (item->getUserCount() >= 1)
                    ++used_;
                for (int32_t i = 0; i < item->getFileCount(); ++i) {
                    FPath* file = item->getFile(i);
                    CmStr full;
                    if (file && file->getFullPath(full) && seen.insert(full.text()).second)
                        paths.push_back(file);
                }
            }
            if (!item->isInPoolFolder())
                ++externFiles_;
        }
        // 64-bit sizes: recordings pass 4 GiB.
        FNFileSystem& files = FNFileSystem::getNativeFileSystem();
        for (FPath* path : paths) {
            const int64_t size = files.getFileSize64(path);
            if (size > 0)
                totalSize_ += double(size);
        }
    }
    countsValid_ = true;
}

void PPoolStatusView::getTexts(CmStr texts[4])
{
    count();
    char size[64];
    formatFileSize(totalSize_, size, sizeof size);
    // The translated formats keep their "%ld"; the counts are passed at that width.
    texts[0].format(tr("Audiofiles: %ld"), long(audioFiles_));
    texts[1].format(tr("Used: %ld"), long(used_));
    texts[2].format(tr("Total Size: %s"), size);
    texts[3].format(tr("Extern Files: %ld"), long(externFiles_));
}

void PPoolStatusView::draw(const URect& area)
{
    CmStr texts[4];
    getTexts(texts);
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    UDrawPort port(this);
    port.setClipRect(area);
    port.setBrush(scheme->getBrush(9));
    port.fillRect(area);
    UFont font = scheme->getFont(2);
    font.setColor(scheme->getColor(10));
    port.setFont(font);
    URect rect;
    getLocalRect(rect);
    rect.left += kInset;
    rect.right -= kInset;
    for (int32_t i = 0; i < 4; ++i) {
        port.drawTextInRect(texts[i].text(), rect, 1, 0);
        rect.left += port.getTextWidth(texts[i].text()) + kTextGap;
    }
}

void registerPoolStatusViewClasses()
{
    registerClass<PPoolStatusView>(UFrame::classRecord(), &createDefaultInstance<PPoolStatusView>);
}

} // namespace lumetra
