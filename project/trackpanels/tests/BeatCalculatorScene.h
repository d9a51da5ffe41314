#pragma once
// The beat calculator as it opens with no editor in front: the four beats, the
// starting tempo greyed with the insert buttons. The headless seen test and the
// SDL2 twin show it.

namespace lumetra {
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class BeatCalculatorScene {
public:
    BeatCalculatorScene();
    ~BeatCalculatorScene();
    BeatCalculatorScene(const BeatCalculatorScene&) = delete;
    BeatCalculatorScene& operator=(const BeatCalculatorScene&) = delete;

    UWindow* window() const;

private:
    UWindow* calculator_ = nullptr;
};

} // namespace lumetra::testing
