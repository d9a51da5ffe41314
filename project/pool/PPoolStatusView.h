#pragma once
// PPoolStatusView: the pool window's one-line status strip. It shows how many audio files
// the pool holds, how many of them are used, the size of their files on disk and how many
// media items lie outside the pool's folder. The figures are counted at the first drawing
// after a change and kept until the next one.

#include "ui/controls/UDecor.h"

#include <cstdint>

namespace lumetra {

class PPool;

class PPoolStatusView : public UFrame {
    LUMETRA_DECLARE_CLASS(PPoolStatusView, UFrame)
public:
    // The gap after each of the first three texts and the strip's horizontal inset.
    static constexpr int32_t kTextGap = 10;
    static constexpr int32_t kInset = 3;

    PPoolStatusView() = default;
    explicit PPoolStatusView(const URect& frame) : UFrame(frame, 0, nullptr) {}
    // The frame and every field, cached figures included.
    PPoolStatusView(const PPoolStatusView& other);
    CmObject* clone() const override { return new PPoolStatusView(*this); }

    // A media item or the pool's tree changed: count again at the next drawing.
    using UFrame::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;
    void onDetached(UView* parent) override;

    // Not retained: the pool window outlives its status strip's use of the pool.
    void setPool(PPool* pool);
    PPool* getPool() const { return pool_; }

    // Counts when the figures are not valid.
    void count();
    bool areCountsValid() const { return countsValid_; }
    int32_t getAudioFileCount() const { return audioFiles_; }
    int32_t getUsedCount() const { return used_; }
    int32_t getExternCount() const { return externFiles_; }
    double getTotalSize() const { return totalSize_; }
    // The four texts in the order they are drawn.
    void getTexts(CmStr texts[4]);

private:
    PPool* pool_ = nullptr;
    bool countsValid_ = false;
    int32_t audioFiles_ = 0;
    int32_t used_ = 0;
    int32_t externFiles_ = 0;
    double totalSize_ = 0.0;
};

void registerPoolStatusViewClasses();

} // namespace lumetra
