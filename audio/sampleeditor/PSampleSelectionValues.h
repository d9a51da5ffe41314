#pragma once
// PSampleSelectionValues: the sample viewer's selection as three numbers the tool bar's
// selection fields show and take: "leftSelection" (the first frame), "rightSelection" (the
// last frame of a range) and "selectionRange" (the range's frame count), 1-based, 0 where
// there is none. Typing an edge moves the selection's edge; the count is shown only.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class PSampleViewer;
class UIntValue;
class UValue;

class PSampleSelectionValues : public FShared {
    LUMETRA_DECLARE_CLASS(PSampleSelectionValues, FShared)
public:
    static constexpr int32_t kLeftTag = 5000;
    static constexpr int32_t kRightTag = 5001;

    // The viewer is retained; the values listen to its range selection.
    explicit PSampleSelectionValues(PSampleViewer* viewer);
    PSampleSelectionValues(const PSampleSelectionValues&) = delete;
    PSampleSelectionValues& operator=(const PSampleSelectionValues&) = delete;
    ~PSampleSelectionValues() override;
    CmObject* clone() const override { return nullptr; }

    // Another viewer (the window's content made anew): the same values follow it.
    void setViewer(PSampleViewer* viewer);
    // "leftSelection", "rightSelection", "selectionRange"; none for other names.
    UValue* getValue(const char* name) const;
    // The values' ranges follow the clip's length (the values hold 32 bits: a longer clip's
    // frames beyond them show as the largest).
    void setLength(int64_t frames);
    // From the values (a typed edge), the viewer's range selection (the values follow) and
    // the clip (a new length).
    void update(CmObject* sender, int32_t hint) override;
    using FShared::update;

private:
    void refresh();
    void takeEdge(int32_t tag, int64_t typed);

    PSampleViewer* viewer_ = nullptr;
    UIntValue* left_;
    UIntValue* right_;
    UIntValue* range_;
    bool refreshing_ = false;
};

} // namespace lumetra
