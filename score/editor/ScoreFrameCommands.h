#pragma once
// The score frame's command table and notices (ScoreFrame::handleMessage answers through
// these), and the readings of the text commands' names.

#include <cstdint>

namespace lumetra {

class FMessage;
class GAction;
class ScoreFrame;

class ScoreFrameCommands {
public:
    static constexpr int16_t kMinTextSize = 9;
    static constexpr int16_t kMaxTextSize = 72;
    // "Text Size": the name read as a number, truncated and held to 9 .. 72 (a name that
    // reads as no number is 9).
    static int16_t textSizeFromName(const char* name);
    // "Text Style": the name read as an integer, kept as 16 bits.
    static int16_t textStyleFromName(const char* name);

    // An action the frame performs (or, with `query`, answers for): 1 done or enabled,
    // 0 not the frame's.
    static int32_t answerAction(ScoreFrame& frame, GAction& action, bool query);
    // A named notice of the score or the transport: 1 when followed.
    static int32_t answerNotice(ScoreFrame& frame, FMessage& message);
};

} // namespace lumetra
