#pragma once
// Staff headers: the head of a staff's element list (and of a voice's), the element that
// closes the list, and the staff's geometry.

#include "score/model/El.h"

namespace lumetra {

class Score;

class Voice : public El {
    LUMETRA_DECLARE_CLASS(Voice, El)
public:
    // Header flags, beside the El bits.
    enum : uint32_t {
        kInterruptedLines = 0x0020,
        kLayerRedraw = 0x0800,
        kLaterSystem = 0x1000,
        kSelectionRedraw = 0x2000,
        kBarGroupStart = 0x4000,
        kMainHeader = 0x8000,
    };
    // Voice flags.
    enum : uint8_t { kFurtherVoice = 0x04 };

    explicit Voice(Score* score = nullptr);
    Voice(const Voice& other) = default;
    ~Voice() override;
    CmObject* clone() const override { return new Voice(*this); }

    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElVoice; }
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    uint16_t supports(int16_t operation) override;
    int16_t getOrder() const override { return 0; }
    bool isListEnd() const override { return true; }
    bool isVisible() const override { return !isHidden() && !(voiceFlags & kFurtherVoice); }

    // The elements of the list, from the one after the header up to the list end.
    El* firstElement() const { return next; }
    // Unlinks and deletes every element up to the list end or one at 0x7FFFFFFF.
    void clearElements();
    // Deletes every element of the list, its end included.
    void deleteList();

    // Staff geometry in header coordinates.
    int32_t lineDist() const { return 2 * stepHeight; }
    int32_t staffTop(int32_t& bottom) const;
    int32_t paddedStaffTop(int32_t& bottom) const;
    // Device pixels and staff coordinates, through the score's zoom.
    int32_t deviceToStaffX(int32_t v) const;
    int32_t deviceToStaffY(int32_t v) const;
    int32_t staffToDeviceX(int32_t v) const;
    int32_t staffToDeviceY(int32_t v) const;
    ScRect rectToStaff(const ScRect& r) const;
    ScRect rectToDevice(const ScRect& r) const;

    int32_t end = 0;
    Voice* nextStaff = nullptr;
    Voice* systemFirst = nullptr;
    Voice* systemLast = nullptr;
    int16_t positionInSystem = 0;
    int16_t trackIndex = 0;
    int16_t verticalSlot = 0;
    int16_t length = 0;
    int16_t stepHeight = 0;
    int16_t numLines = 5;
    int16_t scaledUnit = 4;
    ScRect bounds = ScRect::empty();
    int16_t extentTop = 0;
    int16_t extentBottom = 0;
    int16_t selectedCount = 0;
    int8_t channel = -1;
    int8_t voiceIndex = 0;
    int8_t transpose = 0;
    uint8_t voiceFlags = 0;
    Score* score = nullptr;
};

// The element that closes a staff's list (time 0x7FFFFFFF).
class VoiceEnd : public Voice {
    LUMETRA_DECLARE_CLASS(VoiceEnd, Voice)
public:
    explicit VoiceEnd(Score* score = nullptr) : Voice(score) { time = kScoreNoTime; }
    VoiceEnd(const VoiceEnd& other) = default;
    CmObject* clone() const override { return new VoiceEnd(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElVoiceEnd; }
};

// Device pixels from score units and back with the rounding constant of score drawing.
int32_t scaleRounded(double value, int32_t num, int32_t den);

} // namespace lumetra
