#pragma once

// An array whose elements are left for the caller to write: room for a
// result that is written before it is read, not cleared first.

#include <cstddef>
#include <memory>

namespace zumbrel::detail {

template <typename T> std::unique_ptr<T[]> MakeUninitializedArray(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T[]>(size);
#else
    // A C++ library without it (emscripten's): new T[] default-initialises
    // too, which leaves a trivial T unwritten.
    return std::unique_ptr<T[]>(new T[size]);
#endif
}

} // namespace zumbrel::detail
