#pragma once
// The skin's user-interface events of controls: for each view up to six handlers, one per
// event number (0 "onMouseover", 1 "onMouseout", 2 "onMousedown", 3 "onMouseup",
// 4 "onSwitchon", 5 "onSwitchoff"). Firing an event starts the view's handler for it and
// stops the one that ran before. One process-wide collection; the view base removes a
// view's handlers when the view goes.
//
// Until the skin builder fills it, code and tests register the handlers.

#include <cstdint>
#include <map>

#include "foundation/object/CmObject.h"

namespace lumetra {

class UIEventRecord;

class UIEventHandler : public CmObject {
    LUMETRA_DECLARE_CLASS(UIEventHandler, CmObject)
public:
    UIEventHandler() = default;
    // Starts handling the event; nothing here.
    virtual void execute() {}
    // Stops handling it; nothing here.
    virtual void stop(bool immediately) { (void)immediately; }
    // The owner record no longer counts the handler as running.
    virtual void finished();

private:
    friend class UIEventCollection;
    UIEventRecord* owner_ = nullptr;
};

class UIEventRecord {
public:
    static constexpr int32_t kEventCount = 6;
    UIEventRecord() = default;
    UIEventRecord(const UIEventRecord&) = delete;
    UIEventRecord& operator=(const UIEventRecord&) = delete;
    ~UIEventRecord();

    UIEventHandler* handlers[kEventCount] = {};
    UIEventHandler* running = nullptr; // one of the six
};

class UIEventCollection : public CmObject {
    LUMETRA_DECLARE_CLASS(UIEventCollection, CmObject)
public:
    UIEventCollection() = default;
    UIEventCollection(const UIEventCollection&) = delete;
    UIEventCollection& operator=(const UIEventCollection&) = delete;
    ~UIEventCollection() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide collection, made on first use.
    static UIEventCollection& instance();

    // Takes over the handler (null empties the slot) and destroys the slot's old one, which
    // is stopped at once first when it runs; codes outside 0..5 are refused and the handler
    // deleted.
    void setHandler(const void* view, int32_t code, UIEventHandler* handler);
    // False when the view has no record. A code outside 0..5 (-1) has no handler.
    bool fire(const void* view, int32_t code);
    bool trigger(const void* view, int32_t code) { return fire(view, code); }
    UIEventHandler* getHandler(const void* view, int32_t code) const;
    UIEventHandler* getRunning(const void* view) const;
    // Drops the view's handlers.
    void removeView(const void* view);
    bool hasView(const void* view) const { return records_.count(view) != 0; }
    // Tests: drops every record.
    void reset();

private:
    std::map<const void*, UIEventRecord*> records_;
};

void registerUIEventClasses();

} // namespace lumetra
