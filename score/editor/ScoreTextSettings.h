#pragma once
// The score window's text settings panel ("Font Settings"): it shows the font of the
// selected score text (or the score's default text font) and composes a new description
// (font, size, bold, italic, underline, frame, melisma style and end, position, alignment)
// or takes one of the user's named font sets; "Apply" sends it to the front score window as
// "MsgFontSet", where the font commands change the selected texts.

#include "score/data/ScTextAttrib.h"
#include "score/ui/ScorePanels.h"
#include "ui/skin/UDialogController.h"

#include <cstdint>

namespace lumetra {

class ScStatusValues;
class UStringListValue;
class UStringValue;
class UValue;

class ScTextSettingsController : public UDialogController {
    LUMETRA_DECLARE_CLASS(ScTextSettingsController, UDialogController)
public:
    static constexpr const char* kDescriptionName = "Text Settings";
    static constexpr const char* kFontSetMessage = "MsgFontSet";
    static constexpr const char* kFontSetObject = "ScFontDesc";
    static constexpr int16_t kPanelNumber = 3;
    // A typed size is held to these.
    static constexpr int32_t kMinSize = 2, kMaxSize = 32767;
    enum Tag : int32_t {
        kApply = 20,
        kFontSet = 21,
        kFont = 22,
        kSize = 23,
        kSizeString = 24,
        kBold = 25,
        kUnderline = 26,
        kItalic = 27,
        kFrame = 28,
        kMelismaStyle = 29,
        kMelismaEnd = 30,
        kPosition = 31,
        kAlign = 32,
    };
    // The style bits the panel edits.
    enum Style : uint16_t {
        kBoldBit = 0x0001,
        kItalicBit = 0x0002,
        kUnderlineBit = 0x0004,
        kAlignCenter = 0x0200,
        kAlignRight = 0x0100,
        kMelismaSolid = 0x0080,
        kMelismaArrow = 0x0400,
        kMelismaUp = 0x0800,
        kMelismaDown = 0x1000,
        kPositionRight = 0x2000,
        kFrameOval = 0x4000,
        kFrameBox = 0x8000,
    };

    // Starts from the frame's selected text, else the score's default text font.
    explicit ScTextSettingsController(ScoreFrame* frame);
    ~ScTextSettingsController() override;

    UValue* findValue(const char* name, uint32_t selector) override;
    // The value of a control by its name or, without a name, its tag.
    UValue* getValue(const char* name, int32_t tag);
    // "font set" is only there with the score feature bit 0x4.
    UView* verifyView(UView* view, UIElement* element) override;
    // The controls' changes (by tag), the status values' hint 1 (a new selection) and the
    // named font sets' changes.
    void update(CmObject* sender, int32_t hint) override;

    const ScFontDesc& getDescription() const { return description_; }
    ScoreFrame* getScoreFrame() const { return frame_; }
    // The size a typed text gives: the old one for a text that does not begin with a number,
    // else the number held to kMinSize..kMaxSize.
    static int16_t sizeFromText(const char* text, int16_t current);

private:
    void fillFontSets();
    void reload();
    // The selected text's font, when the frame describes one.
    bool takeSelectedFont();
    void apply();
    void listen(bool on);

    UStringListValue* fontSet_;
    UStringListValue* font_;
    UStringListValue* size_;
    UStringValue* sizeString_;
    UValue* bold_;
    UValue* underline_;
    UValue* italic_;
    UStringListValue* frameKind_;
    UStringListValue* melismaStyle_;
    UStringListValue* melismaEnd_;
    UStringListValue* position_;
    UStringListValue* align_;
    UValue* apply_;
    ScoreFrame* frame_ = nullptr;      // not owned
    ScStatusValues* status_ = nullptr; // listened to; retained
    ScFontDesc description_;
};

// The builder of the text settings panel (number 3).
class CreateTextPanel : public CreateScorePanel {
    LUMETRA_DECLARE_CLASS(CreateTextPanel, CreateScorePanel)
public:
    static constexpr const char* kTitle = "Text Settings";
    static constexpr const char* kWindowTitle = "Font Settings";
    static constexpr uint32_t kStyle = 0x40000;
    static constexpr int32_t kMargin = 8;

    explicit CreateTextPanel(ScoreFrame* context = nullptr);
    CreateTextPanel(const CreateTextPanel&) = default;
    CmObject* clone() const override { return new CreateTextPanel(*this); }

    UView* createContent(CmObject* controller) override;
    CmObject* createController() override;
    const char* getDescriptionName() const override { return ScTextSettingsController::kDescriptionName; }
    // The controller serves the panel (its messages reach it through the panel's owner).
    void attachToPanel(ScorePanel& panel, CmObject* controller) override;
    const char* getPanelTitle() const override;
    uint32_t getPanelStyle() const override { return kStyle; }
};

// MIDI > Scores > "Font Settings...": the frame's text settings panel, opened or found.
ScorePanel* openTextSettingsPanel(ScoreFrame& frame);

void registerScoreTextSettingsClasses();

} // namespace lumetra
