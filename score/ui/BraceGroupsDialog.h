#pragma once
// The "Braces and Brackets" dialog: which staves of a page a curly brace or a bracket joins at
// the start of every line, and whether the staff names stand beside the staves. A group runs from one track to another (a split track's two staves
// count as its one); the masks it hands back hold the groups as the layout stores them (bit
// 2k opens a group at track k, bit 2l + 1 closes it at track l).

#include "ui/controls/UValue.h"
#include "ui/skin/UDialogController.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class BraceGroupsDialog : public UDialogController {
    LUMETRA_DECLARE_CLASS(BraceGroupsDialog, UDialogController)
public:
    static constexpr const char* kTemplate = "Braces and Brackets";
    static constexpr int32_t kWords = 4;
    enum Kind : int32_t { kBrace = 0, kBracket = 1 };
    enum : int32_t { kKindTag = 20, kFromTag, kToTag, kAddTag, kRemoveTag, kGroupsTag, kNamesTag };

    BraceGroupsDialog();
    // The tracks by name, in staff order, and the groups to start from.
    BraceGroupsDialog(const std::vector<std::string>& tracks, const int32_t (&brackets)[kWords],
                      const int32_t (&braces)[kWords], bool namesBeside = false);
    ~BraceGroupsDialog() override;

    // "OK", "Cancel", "kind", "from", "to", "Add", "Remove", "groups" and "names"; none for
    // another.
    UValue* findValue(const char* name, uint32_t selector) override;
    // Add puts a group of the kind from the one track to the other (in either order) in
    // place of those of the kind it overlaps; Remove takes out the groups of the kind that
    // overlap the tracks. OK or Cancel ends the dialog.
    void update(CmObject* sender, int32_t hint) override;

    // The groups of a kind as (first track, last track), in order.
    std::vector<std::pair<int32_t, int32_t>> groups(Kind kind) const;
    // What the groups read as in the dialog: "Braces 1-2; Brackets 3-4" (tracks counted from 1).
    std::string describe() const;
    const int32_t (&bracketMask() const)[kWords] { return brackets_; }
    const int32_t (&braceMask() const)[kWords] { return braces_; }
    bool accepted() const { return accepted_; }
    bool namesBeside() const { return names_->getValue() != 0; }

    // The values by name for a test that clicks their controls.
    UValue* kindValue() const { return kind_; }
    UValue* fromValue() const { return from_; }
    UValue* toValue() const { return to_; }
    UValue* addValue() const { return add_; }
    UValue* removeValue() const { return remove_; }
    UValue* okValue() const { return ok_; }
    UValue* namesValue() const { return names_; }

    // Runs the dialog modally; true with OK, the groups chosen in `brackets` and `braces` and
    // the names' place in `namesBeside`.
    static bool run(const std::vector<std::string>& tracks, int32_t (&brackets)[kWords], int32_t (&braces)[kWords],
                    bool& namesBeside);
    // The dialog that runs; none outside run.
    static BraceGroupsDialog* running();

private:
    int32_t (&maskOf(Kind kind))[kWords] { return kind == kBracket ? brackets_ : braces_; }
    void setGroups(Kind kind, const std::vector<std::pair<int32_t, int32_t>>& list);
    void change(bool add);

    UValue* ok_;
    UValue* cancel_;
    UValue* add_;
    UValue* remove_;
    UStringListValue* kind_;
    UStringListValue* from_;
    UStringListValue* to_;
    UStringValue* groups_;
    UIntValue* names_;
    int32_t tracks_ = 0;
    int32_t brackets_[kWords] = {};
    int32_t braces_[kWords] = {};
    bool accepted_ = false;
};

void registerBraceGroupsDialogClasses();

} // namespace lumetra
