#pragma once
// The score's in-place text edit: a text field laid over the score view at the text, opened
// on a request of the score (ScoreTextEntry.h). Return, Enter or a click elsewhere in the view
// ends the entry and hands the request a changed text; Escape drops it. Option with Return
// ends it asking to go on to the next element.

#include "foundation/object/FShared.h"
#include "ui/controls/UTextEdit.h"

#include <cstdint>

namespace lumetra {

class ScoreFrame;
class TextEntryRequest;
class UFont;

class ScoreTextEditField : public UTextEdit {
    LUMETRA_DECLARE_CLASS(ScoreTextEditField, UTextEdit)
public:
    ScoreTextEditField() = default;
    ScoreTextEditField(const URect& frame, const char* text);
    // A key with exactly the Option modifier sets the go-on mark and is handled as the same
    // key with the command modifier (Option+Return ends the entry as Return does).
    bool onKeyDown(const UKeyCode& key) override;
    bool goOnMark() const { return mark_ != 0; }

private:
    uint8_t mark_ = 0;
};

class ScoreTextEditSession : public FShared {
    LUMETRA_DECLARE_CLASS(ScoreTextEditSession, FShared)
public:
    // The field goes into the frame's view over the rectangle (the view's pixels), in the
    // font, and takes the keyboard focus; the session holds the request until it ends.
    ScoreTextEditSession(ScoreFrame& frame, TextEntryRequest& request, const URect& rect, const UFont& font,
                         uint8_t mode);
    // The field leaves the view (without a word to the request when the entry is still open).
    ~ScoreTextEditSession() override;
    CmObject* clone() const override { return nullptr; }

    // The field closed its edit: the text is taken or dropped, the frame forgets the session
    // and the deferred release takes it (with the field).
    void update(CmObject* sender, int32_t hint) override;
    // Ends an open entry as Return would (the click elsewhere in the view).
    void commit();
    bool isOpen() const { return open_; }
    ScoreTextEditField* field() const { return field_; }
    TextEntryRequest* request() const { return request_; }
    uint8_t mode() const { return mode_; }

private:
    void finish(bool taken);

    ScoreFrame& frame_;
    TextEntryRequest* request_; // counted
    ScoreTextEditField* field_; // counted
    uint8_t mode_;
    bool open_ = true;
};

void registerScoreTextEditClasses();

} // namespace lumetra
