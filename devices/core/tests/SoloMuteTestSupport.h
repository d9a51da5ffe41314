/*
 * Each class here works through something the test owns: a channel appends one line per call to a
 * log it shares by reference, and the modifier source installs itself through PModifierSource::set
 * for as long as it lives.
 */
#pragma once
// Channels that record every call the studio makes of them, and a settable modifier source.

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/core/SoloMuteSwitch.h"

namespace lumetra::test {

class RecordingChannel : public SoloMuteSwitch {
public:
    RecordingChannel(const char* name, std::vector<std::string>& log) : name_(name), log_(log) {}
    bool applyMute(bool on) override
    {
        log_.push_back(name_ + (on ? " mute" : " unmute"));
        return on;
    }
    bool applySolo(bool on) override
    {
        log_.push_back(name_ + (on ? " solo" : " unsolo"));
        return on;
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    // Channels given the same vector interleave their lines in call order; the vector must outlive
    // them.
    std::vector<std::string>& log_;
};

class SettableModifiers : public PModifierSource {
public:
    SettableModifiers() { PModifierSource::set(this); }
    ~SettableModifiers() { PModifierSource::set(nullptr); }
    uint32_t getModifiers() override { return now; }
    uint32_t getLastModifiers() override { return last; }
    uint32_t now = 0;
    uint32_t last = 0;
};

} // namespace lumetra::test
