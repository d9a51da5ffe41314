#pragma once
// The worker extension of one instance: requests the plug-in schedules in its run go to a
// host thread through a lock-free ring, and the answers come back through another, delivered
// on the audio thread before the next run. Neither end ever waits on the other: the worker
// thread polls, so the audio thread makes no system call to wake it.

#include <lv2/worker/worker.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace lumetra::lv2 {

// One writer, one reader; messages of a 32-bit size and their bytes.
class ByteRing {
public:
    explicit ByteRing(size_t capacity) : data_(capacity) {}

    bool push(const void* bytes, uint32_t size)
    {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        const size_t need = sizeof size + size;
        if (data_.size() - (head - tail) < need)
            return false;
        copyIn(head, &size, sizeof size);
        copyIn(head + sizeof size, bytes, size);
        head_.store(head + need, std::memory_order_release);
        return true;
    }
    // The next message into `out` (which holds at least `room` bytes); false when none is
    // there. A message larger than `room` is dropped.
    bool pop(void* out, uint32_t room, uint32_t& size)
    {
        for (;;) {
            const size_t tail = tail_.load(std::memory_order_relaxed);
            const size_t head = head_.load(std::memory_order_acquire);
            if (head == tail)
                return false;
            copyOut(tail, &size, sizeof size);
            const bool fits = size <= room;
            if (fits)
                copyOut(tail + sizeof size, out, size);
            tail_.store(tail + sizeof size + size, std::memory_order_release);
            if (fits)
                return true;
        }
    }

private:
    void copyIn(size_t at, const void* bytes, size_t n)
    {
        const auto* from = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < n; ++i)
            data_[(at + i) % data_.size()] = from[i];
    }
    void copyOut(size_t at, void* bytes, size_t n) const
    {
        auto* to = static_cast<uint8_t*>(bytes);
        for (size_t i = 0; i < n; ++i)
            to[i] = data_[(at + i) % data_.size()];
    }

    std::vector<uint8_t> data_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

class Worker {
public:
    static constexpr uint32_t kMaxMessage = 8192;

    // The schedule feature exists before the instance that it is given to; start() follows
    // once the instance answered its worker interface.
    Worker();
    ~Worker();
    void start(const LV2_Worker_Interface* iface, LV2_Handle handle);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    LV2_Worker_Schedule* schedule() { return &schedule_; }
    // The audio thread: answers to the plug-in before its run, the end of the run after it.
    void deliverResponses();
    void endRun();
    // Whether the audio thread is inside the plug-in's run (requests then go through the ring).
    void setInRun(bool on) { inRun_.store(on, std::memory_order_relaxed); }

private:
    static LV2_Worker_Status scheduleCall(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respondCall(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respondNowCall(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    void loop();

    const LV2_Worker_Interface* iface_ = nullptr;
    LV2_Handle handle_ = nullptr;
    LV2_Worker_Schedule schedule_{};
    ByteRing requests_{1 << 16};
    ByteRing responses_{1 << 16};
    std::vector<uint8_t> responseBuffer_ = std::vector<uint8_t>(kMaxMessage);
    std::atomic<bool> inRun_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace lumetra::lv2
