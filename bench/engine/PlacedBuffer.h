#pragma once
// Benchmark buffers placed apart within their pages.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra {

// A benchmark's buffer, zeroed (as its storage is), at its own offset within a 4 KiB page (slot × 320 bytes).
// Buffers a whole number of pages apart let the processor take a store for a later load
// at the same page offset (4K aliasing): it made the copy loop vary 2× from run to run
// with where the allocator happened to put its source and destination.
template <class T>
class Placed {
public:
    Placed(size_t count, int32_t slot) : storage_(count * sizeof(T) + 8192), count_(count)
    {
        const uintptr_t page = (reinterpret_cast<uintptr_t>(storage_.data()) + 4095) & ~uintptr_t(4095);
        data_ = reinterpret_cast<T*>(page + 320 * uintptr_t(slot));
    }
    Placed(Placed&&) = default; // the storage moves with its bytes: data_ stays valid
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;
    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return count_; }
    T& operator[](size_t i) { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }

private:
    std::vector<uint8_t> storage_;
    size_t count_;
    T* data_;
};

} // namespace lumetra
