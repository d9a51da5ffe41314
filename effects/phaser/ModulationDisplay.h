#pragma once
// The shape the phaser's editor draws in its modulation display: the feedback-scaled sweep of
// the modulation (curve 0) and the same sweep rippled by a fixed square sine (curve 1), one
// value per pixel column, computed from the parameter table's plain values.

#include <vector>

class COpcodesBasis;

namespace phaser {

class ModulationDisplay {
public:
    explicit ModulationDisplay(int width = 0);

    // How fast the drawn sweep turns: from the sync length while synced, else from the rate.
    static float speed(bool synced, float rate, float syncLength);
    // The sweep at column i: (feedback / 100) x sin(speed x i / 10) squared.
    static float Envelope(int i, float feedback, float speed);
    // The ripple at column i: sin(70 x i / 150) squared.
    static float SquareSine(int i);

    // Both curves from the table's Feedback, Switch, Rate and sync length.
    void CreateDisplayBuffer(COpcodesBasis& table);

    int width() const { return static_cast<int>(curve0_.size()); }
    float* curve0() { return curve0_.data(); }
    float* curve1() { return curve1_.data(); }

private:
    std::vector<float> curve0_;
    std::vector<float> curve1_;
};

}  // namespace phaser
