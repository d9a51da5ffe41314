#pragma once
// One published, immutable object that a real-time thread reads while the main thread
// replaces it: the main thread swaps a new one in and frees the old one once no reader is
// inside it; a reader takes no lock, allocates nothing and waits for nothing.

#include <atomic>
#include <cstdint>
#include <thread>

namespace lumetra {

template <class T>
class LeLivePublication {
public:
    LeLivePublication() = default;
    LeLivePublication(const LeLivePublication&) = delete;
    LeLivePublication& operator=(const LeLivePublication&) = delete;
    ~LeLivePublication() { publish(nullptr); }

    // The main thread: `made` (owned from now; none withdraws the copy) replaces the copy,
    // which is freed after the last reader inside it has left.
    void publish(T* made)
    {
        T* old = current_.exchange(made);
        while (readers_.load() != 0)
            std::this_thread::yield();
        delete old;
    }
    // The main thread's look at what is published.
    const T* peek() const { return current_.load(); }

    // The reading thread, for the span of one event.
    class Reader {
    public:
        explicit Reader(LeLivePublication& publication) : publication_(publication)
        {
            publication_.readers_.fetch_add(1);
            value_ = publication_.current_.load();
        }
        ~Reader() { publication_.readers_.fetch_sub(1); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        T* get() const { return value_; }

    private:
        LeLivePublication& publication_;
        T* value_ = nullptr;
    };

private:
    std::atomic<T*> current_{nullptr};
    std::atomic<int32_t> readers_{0};
};

} // namespace lumetra
