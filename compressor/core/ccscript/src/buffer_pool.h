#pragma once

// Buffers lent out and given back, so that work done thousands of times
// allocates little.

#include <utility>
#include <vector>

namespace zumbrel::detail {

// Buffers lent out while a call or write is expanded and given back when
// the borrower is done, so that expanding thousands of them allocates little.
template <typename T> class BufferPool {
public:
    class Lease {
    public:
        explicit Lease(BufferPool& pool) : pool_(pool), buffer_(pool.Take()) {}
        ~Lease() { pool_.Give(std::move(buffer_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::vector<T>& operator*() { return buffer_; }
        std::vector<T>* operator->() { return &buffer_; }

    private:
        BufferPool& pool_;
        std::vector<T> buffer_;
    };

private:
    std::vector<T> Take() {
        if (free_.empty()) {
            return {};
        }
        std::vector<T> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void Give(std::vector<T> buffer) {
        buffer.clear();
        free_.push_back(std::move(buffer));
    }

    std::vector<std::vector<T>> free_;
};

} // namespace zumbrel::detail
