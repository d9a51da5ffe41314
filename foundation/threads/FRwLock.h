#pragma once
// The project root's reader/writer lock. Many threads may hold the read side at once; the
// write side excludes every other thread. The thread that holds the write side may enter
// further read and write sections (write accessors stay open while events are added and
// removed through them); each section is left with its own unlock. A thread that holds a
// read section may enter further read sections even while a writer waits; it must not
// ask for the write side (no upgrade: that waits for itself). Waiting writers otherwise
// go before new readers, so a steady stream of readers cannot starve edits.
//
// Lock order: the root's FRwLock is taken before, never inside, any FLock of the
// foundation (the messenger's, the dependency table's) or of the engine; code that holds
// such a lock does not enter a section of the root. Neither side is ever taken on the
// audio callback path; the players read the project from their own threads.

#include <cstdint>

namespace lumetra {

class FRwLock {
public:
    // The name is a label ("FRwLock"); it is not kept.
    explicit FRwLock(const char* name = "FRwLock");
    // No section may be open.
    ~FRwLock();
    FRwLock(const FRwLock&) = delete;
    FRwLock& operator=(const FRwLock&) = delete;

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();

    // Diagnostics: threads waiting for the write side.
    int32_t getWaitingWriterCount() const;

private:
    struct State;
    State* state_;
};

} // namespace lumetra
