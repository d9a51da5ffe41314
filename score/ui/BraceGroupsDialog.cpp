/*
 * Lets the user edit two sets of track groups, braces and brackets, each held as a bit mask in the
 * dialog itself. The constructor copies the caller's masks and cuts them to the tracks given. Add
 * and Remove both go through change, which decodes the chosen mask into (first, last) pairs, edits
 * that list, encodes it again and renews the text shown. run copies the masks and the names' place
 * back to the caller after OK, so Cancel leaves the caller's values as they were.
 */
#include "score/ui/BraceGroupsDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>
#include <string_view>

namespace lumetra {

namespace {

// Two bits a track: the masks hold 64 tracks.
constexpr int32_t kMaxTracks = 32 * BraceGroupsDialog::kWords / 2;

// A bit out of range reads as clear. The word is shifted as unsigned, since bit 31 is the sign of
// an int32_t. Bit 37, for example, is bit 5 of word 1.
bool testBit(const int32_t (&mask)[BraceGroupsDialog::kWords], int32_t bit)
{
    return bit >= 0 && bit < 32 * BraceGroupsDialog::kWords && (uint32_t(mask[bit / 32]) >> (bit % 32) & 1u) != 0;
}

void setBit(int32_t (&mask)[BraceGroupsDialog::kWords], int32_t bit)
{
    if (bit >= 0 && bit < 32 * BraceGroupsDialog::kWords)
        mask[bit / 32] = int32_t(uint32_t(mask[bit / 32]) | 1u << (bit % 32));
}

// Returns the pointer by reference, so that run can set and clear what running reads.
BraceGroupsDialog*& runningSlot()
{
    static BraceGroupsDialog* slot = nullptr;
    return slot;
}

} // namespace

// No tracks and empty masks: the track lists stay empty and change does nothing.
BraceGroupsDialog::BraceGroupsDialog() : BraceGroupsDialog({}, {}, {}) {}

BraceGroupsDialog::BraceGroupsDialog(const std::vector<std::string>& tracks, const int32_t (&brackets)[kWords],
                                     const int32_t (&braces)[kWords], bool namesBeside)
    : UDialogController(kTemplate), ok_(new UValue), cancel_(new UValue), add_(new UValue), remove_(new UValue),
      kind_(new UStringListValue), from_(new UStringListValue), to_(new UStringListValue), groups_(new UStringValue),
      names_(new UIntValue(0, 1)), tracks_(int32_t(std::min<size_t>(tracks.size(), size_t(kMaxTracks))))
{
    // The order of these rows must follow Kind, because change reads the selected row as the kind:
    // row 0 is kBrace, row 1 is kBracket.
    kind_->appendString(tr("Brace"));
    kind_->appendString(tr("Bracket"));
    // A row's index is the track counted from 0, which change uses directly; only the text counts
    // from 1.
    for (int32_t i = 0; i < tracks_; ++i) {
        const std::string row = std::to_string(i + 1) + " " + tracks[size_t(i)];
        from_->appendString(row.c_str());
        to_->appendString(row.c_str());
    }
    // Offers tracks 1 to 2 at first. With a single track, or none, the row stays 0.
    to_->setValue(std::min(1, std::max(tracks_ - 1, 0)));
    // groups reads the member masks, so the copies must be in place before the clean-up below.
    std::copy(std::begin(brackets), std::end(brackets), brackets_);
    std::copy(std::begin(braces), std::end(braces), braces_);
    // Only whole groups of the tracks shown are kept: what the masks hold beyond is dropped.
    setGroups(kBracket, groups(kBracket));
    setGroups(kBrace, groups(kBrace));
    // Made after the clean-up, so the text names just the groups that were kept.
    groups_->setText(describe().c_str());
    names_->setValue(namesBeside ? 1 : 0);
    ok_->setOwner(this, kOkTag);
    cancel_->setOwner(this, kCancelTag);
    kind_->setOwner(this, kKindTag);
    from_->setOwner(this, kFromTag);
    to_->setOwner(this, kToTag);
    add_->setOwner(this, kAddTag);
    remove_->setOwner(this, kRemoveTag);
    groups_->setOwner(this, kGroupsTag);
    names_->setOwner(this, kNamesTag);
}

BraceGroupsDialog::~BraceGroupsDialog()
{
    // The casts give the list one element type, which the loop needs. The owner is cleared before
    // the release, so a value still held elsewhere does not point to a destroyed dialog.
    for (UValue* value : {ok_, cancel_, add_, remove_, static_cast<UValue*>(kind_), static_cast<UValue*>(from_),
                          static_cast<UValue*>(to_), static_cast<UValue*>(groups_), static_cast<UValue*>(names_)}) {
        value->setOwner(nullptr, 0);
        value->release();
    }
}

UValue* BraceGroupsDialog::findValue(const char* name, uint32_t)
{
    // A string_view must not be built from a null pointer.
    if (!name)
        return nullptr;
    const std::string_view n(name);
    if (n == "OK")
        return ok_;
    if (n == "Cancel")
        return cancel_;
    if (n == "kind")
        return kind_;
    if (n == "from")
        return from_;
    if (n == "to")
        return to_;
    if (n == "Add")
        return add_;
    if (n == "Remove")
        return remove_;
    if (n == "groups")
        return groups_;
    if (n == "names")
        return names_;
    return nullptr;
}

// Decodes a mask by scanning for an opening bit and then for its closing bit. A word of 9 has bits
// 0 and 3 set: track 0 opens, track 1 closes, which gives (0, 1).
std::vector<std::pair<int32_t, int32_t>> BraceGroupsDialog::groups(Kind kind) const
{
    const int32_t(&mask)[kWords] = kind == kBracket ? brackets_ : braces_;
    std::vector<std::pair<int32_t, int32_t>> list;
    for (int32_t k = 0; k < tracks_; ++k) {
        if (!testBit(mask, 2 * k))
            continue;
        // The first closing bit at or after the opening track; a group never closed is none.
        int32_t last = k;
        while (last < tracks_ && !testBit(mask, 2 * last + 1))
            ++last;
        // No closing bit is left from here on, so no later opening bit can form a group either.
        if (last >= tracks_)
            break;
        list.emplace_back(k, last);
        // Goes on after the closing track, so opening bits inside a group are ignored and the
        // groups never overlap.
        k = last;
    }
    return list;
}

// Replaces the whole mask. The list is separate from the mask, so clearing first loses nothing
// even when the list was read from that same mask. The pairs must not overlap, or groups would
// read them back differently.
void BraceGroupsDialog::setGroups(Kind kind, const std::vector<std::pair<int32_t, int32_t>>& list)
{
    int32_t(&mask)[kWords] = maskOf(kind);
    std::fill(std::begin(mask), std::end(mask), 0);
    for (const auto& [first, last] : list) {
        setBit(mask, 2 * first);
        setBit(mask, 2 * last + 1);
    }
}

// Braces come first whatever was added first, and a group of one track is written without a dash:
// braces (0, 1) and (3, 3) read "Braces 1-2, 4".
std::string BraceGroupsDialog::describe() const
{
    std::string text;
    for (const Kind kind : {kBrace, kBracket}) {
        const auto list = groups(kind);
        if (list.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += kind == kBrace ? tr("Braces") : tr("Brackets");
        for (size_t i = 0; i < list.size(); ++i) {
            text += i == 0 ? " " : ", ";
            text += std::to_string(list[i].first + 1);
            if (list[i].second != list[i].first) {
                text += '-';
                text += std::to_string(list[i].second + 1);
            }
        }
    }
    return text.empty() ? std::string(tr("No braces or brackets")) : text;
}

void BraceGroupsDialog::change(bool add)
{
    // Without tracks the upper bound of the clamps below would be -1, under the lower one, which
    // std::clamp does not allow.
    if (tracks_ <= 0)
        return;
    const Kind kind = kind_->getValue() == kBracket ? kBracket : kBrace;
    const int32_t a = std::clamp(from_->getValue(), 0, tracks_ - 1), b = std::clamp(to_->getValue(), 0, tracks_ - 1);
    const int32_t first = std::min(a, b), last = std::max(a, b);
    // Keeps the groups that lie wholly before or after the chosen tracks. With (0, 1), (2, 4), (5,
    // 6) and the choice 3 to 5, just (0, 1) stays; Add then puts in (3, 5). Groups of the other
    // kind are not touched.
    std::vector<std::pair<int32_t, int32_t>> kept;
    for (const auto& group : groups(kind))
        if (group.second < first || group.first > last)
            kept.push_back(group);
    if (add)
        kept.emplace_back(first, last);
    std::sort(kept.begin(), kept.end());
    setGroups(kind, kept);
    groups_->setText(describe().c_str());
}

// Changes of the kind, the tracks or the names need no action here, as their values are read when
// they are needed.
void BraceGroupsDialog::update(CmObject* sender, int32_t)
{
    if (sender == add_ || sender == remove_) {
        change(sender == add_);
        return;
    }
    if (sender == ok_ || sender == cancel_) {
        // Set before closing, because run reads it once createDialog has returned.
        accepted_ = sender == ok_;
        closeDialog();
    }
}

bool BraceGroupsDialog::run(const std::vector<std::string>& tracks, int32_t (&brackets)[kWords], int32_t (&braces)[kWords],
                            bool& namesBeside)
{
    auto* dialog = new BraceGroupsDialog(tracks, brackets, braces, namesBeside);
    runningSlot() = dialog;
    dialog->createDialog(0, tr(kTemplate));
    runningSlot() = nullptr;
    // The answer and the masks are read before the release below, which may destroy the dialog.
    const bool accepted = dialog->accepted();
    if (accepted) {
        std::copy(std::begin(dialog->brackets_), std::end(dialog->brackets_), brackets);
        std::copy(std::begin(dialog->braces_), std::end(dialog->braces_), braces);
        namesBeside = dialog->namesBeside();
    }
    dialog->release();
    return accepted;
}

BraceGroupsDialog* BraceGroupsDialog::running() { return runningSlot(); }

void registerBraceGroupsDialogClasses()
{
    registerClass<BraceGroupsDialog>(UDialogController::classRecord(), &createDefaultInstance<BraceGroupsDialog>);
}

} // namespace lumetra
