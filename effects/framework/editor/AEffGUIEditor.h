#pragma once
// The editor base on top of the view library: owns the frame while the editor is open, forwards
// drawing, input and idle to it, and keeps the host running while a control tracks the mouse.

#include "effects/framework/editor/AEffEditor.h"

class CEditorFrame;

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(ZovEffect* effect);
    ~AEffGUIEditor() override;

    intptr_t getRect(ERect** rect) override;
    intptr_t open(void* window) override;
    void close() override;
    void idle() override;
    void draw(ERect* area) override;
    intptr_t mouse(int32_t x, int32_t y) override;
    intptr_t onKeyDown(ZovKeyCode& key) override;
    intptr_t onKeyUp(ZovKeyCode& key) override;
    intptr_t setKnobMode(int32_t mode) override;
    bool onWheel(float distance) override;

    virtual void setParameter(int32_t index, float value);
    virtual void doIdleStuff();
    // Hooks the effect base calls when a program or the sample rate reaches the editor; the
    // editor basis of each effect overrides them.
    virtual void setParamArray(int32_t index, void* data, int32_t size, unsigned long offset);
    virtual void setSampleRate(float rate);

    static uint32_t getTicks();
    static int32_t getKnobMode() { return knobMode; }

    // The host's surface while the editor is open (from effEditOpen's ZovEditorParent).
    ZovSurface* getSurface() const;
    CEditorFrame* getFrame() const { return frame; }

protected:
    // Takes over a frame made by the derived editor's open; the base destroys it on close.
    void setFrame(CEditorFrame* newFrame);

    ERect rect{};
    CEditorFrame* frame = nullptr;
    uint32_t lastTicks = 0;
    bool inIdleStuff = false;

    static int32_t knobMode;
};
