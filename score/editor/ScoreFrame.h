#pragma once
// The hub of one score view: it holds the shown score of the edited parts, answers the score
// model's questions of the window (its display settings, its command sink, its redraws) and
// rebuilds the score when an edited part changes.

#include <cstdint>
#include <vector>

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "score/model/ScoreSeams.h"

namespace lumetra {

class MContext;
class MEditContext;
class MRoot;
class Score;
class ScoreContext;
class UScoreView;

class ScoreFrame : public FShared, public ScoreFrameState, public ScoreEditHelper {
    LUMETRA_DECLARE_CLASS(ScoreFrame, FShared)
public:
    // The edited items are edit contexts of MIDI parts (retained); the view is not owned.
    ScoreFrame(const CmContainer& items, UScoreView* view);
    ScoreFrame(const ScoreFrame&) = delete;
    ScoreFrame& operator=(const ScoreFrame&) = delete;
    ~ScoreFrame() override;
    CmObject* clone() const override { return nullptr; }

    Score* getScore() const { return score_; }
    UScoreView* getView() const { return view_; }
    // The project of the first edited part; none without parts.
    MRoot* currentRoot() const;
    // The edited parts' contexts, in the order they were given.
    const CmArray& getParts() const { return parts_; }
    // A second open on parts of the same project keeps the parts this frame shows.
    void setParts(const CmContainer&) {}
    // The view goes away: nothing is drawn or rebuilt from here on.
    void detach();
    bool isDetached() const { return view_ == nullptr; }

    // Makes the score anew from the parts and places it (staves one below the other, each
    // element at its time); the view is redrawn.
    void rebuild();
    // A rebuild asked for since the last idle pass.
    bool rebuildPending() const { return rebuildPending_; }
    void runPendingRebuild();

    // The parts' changes.
    void update(CmObject* sender, int32_t hint) override;

    // The score model's side of the window.
    bool performCommand(MCommand* command, const char* name) override;
    void finishScoreEdit() override {}
    void postUpdate(const ScMask& update) override;
    void applyUpdate(const ScMask& update, bool rebuild) override;
    void rebuildScore(const ScMask* staves = nullptr) override;
    void rebuildRange(const ScMask& update) override;
    void invalidate(const ScRect& rect) override;
    void setTitle(const std::string&) override {}
    bool hasWindow() const override;
    void releaseLater(FShared* object) override;
    void postCloseWindow() override {}
    // Page layout's dialog and progress display.
    int32_t autoLayoutHook(int16_t mode, int32_t a, int32_t b) override;

private:
    void releaseScore();
    void requestRebuild();
    // What the score is made of: the parts' events' places, lengths and keys. A build marks
    // the events' score flags, which the parts announce as changes; only a change of this
    // makes the score anew.
    uint64_t partsSignature() const;

    CmArray parts_;
    UScoreView* view_ = nullptr; // not owned
    ScoreContext* context_ = nullptr;
    Score* score_ = nullptr;
    bool rebuildPending_ = false;
    uint64_t signature_ = 0;
};

} // namespace lumetra
