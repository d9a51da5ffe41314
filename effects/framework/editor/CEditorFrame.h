#pragma once
// What the GUI editor base asks of its frame: the editor frame of the view library implements
// this, so the base can forward drawing, input and idle without knowing the view tree.

#include "include/zov2/zov2.h"

class CEditorFrame {
public:
    virtual ~CEditorFrame() = default;
    virtual void editorDraw(const ERect* area) = 0;             // draws the whole frame
    virtual void editorMouse(int32_t x, int32_t y) = 0;         // makes its own drawing context
    virtual intptr_t editorKeyDown(ZovKeyCode& key) = 0;        // -1: not handled
    virtual intptr_t editorKeyUp(ZovKeyCode& key) = 0;
    virtual bool editorWheel(float distance) = 0;               // takes the mouse position itself
    virtual void editorIdle() = 0;
};
