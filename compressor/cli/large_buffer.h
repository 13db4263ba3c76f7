#pragma once

#include <cstddef>
#include <string_view>

namespace zumbrel::cli {

// Memory for megabytes of text, taken from the system directly, aligned to
// and advised for huge pages: on some machines taking fresh memory page by
// page costs more than the work done on it. Fresh memory reads as zeros and
// is never cleared by hand; memory that is never written is never taken.
class LargeBuffer {
public:
    LargeBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit LargeBuffer(std::size_t capacity);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }

    // The size may be set anywhere up to the capacity.
    void resize(std::size_t size) { size_ = size; }
    // Moves the content into a buffer of at least `capacity` bytes.
    void reserve(std::size_t capacity);

private:
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // The whole mapping, from which data_ is the aligned part.
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

// Asks that the heap grow in large steps backed by huge pages where the
// system gives them, as LargeBuffer's memory is: a run that allocates many
// small records then takes far fewer page faults. Call it first thing.
void PreferHugePagesForTheHeap();

} // namespace zumbrel::cli
