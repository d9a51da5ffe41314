/*
 * Gives the editor calls defaults that mostly do nothing, so a derived editor overrides only what
 * it needs. postUpdate raises a flag that idle takes down and turns into one update call, so
 * several posts between two idles cost a single update.
 */
#pragma once
// The ZOV 2 editor interface that the dispatcher's editor opcodes call.

#include <atomic>

#include "include/zov2/zov2.h"

class ZovEffect;

class AEffEditor {
public:
    explicit AEffEditor(ZovEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual intptr_t getRect(ERect** rect);
    virtual intptr_t open(void* window);
    virtual void close() {}
    virtual void idle();
    virtual void draw(ERect*) {}
    virtual intptr_t mouse(int32_t, int32_t) { return 0; }
    virtual intptr_t key(int32_t) { return 0; }
    virtual void top() {}
    virtual void sleep() {}
    virtual void update() {}
    // Relaxed order carries no other data along, so whatever update reads needs its own
    // synchronization.
    virtual void postUpdate() { updateFlag.store(1, std::memory_order_relaxed); }
    virtual intptr_t onKeyDown(ZovKeyCode&) { return -1; }
    virtual intptr_t onKeyUp(ZovKeyCode&) { return -1; }
    virtual intptr_t setKnobMode(int32_t) { return 0; }
    virtual bool onWheel(float) { return false; }

    ZovEffect* getEffect() const { return effect; }
    void* getSystemWindow() const { return systemWindow; }

protected:
    ZovEffect* effect;
    void* systemWindow = nullptr;
    // The effect may post updates from the audio thread (automation playback).
    std::atomic<int32_t> updateFlag{0};
};
