#pragma once
// Working storage of the small solvers: in automatic storage up to a fixed
// number of elements, so that the cell kernels never touch the heap, and on
// the heap only for systems larger than any cell block.
#include <cstddef>
#include <memory>
#include <new>

template <typename T, std::size_t Inline>
class numutil_scratch {
 public:
  explicit numutil_scratch(std::size_t n)
  {
    if (n <= Inline) {
      data_ = inline_;
    } else {
      heap_.reset(new (std::nothrow) T[n]);
      data_ = heap_.get();
    }
  }
  numutil_scratch(const numutil_scratch&) = delete;
  numutil_scratch& operator=(const numutil_scratch&) = delete;

  // Null only when a system too large for the automatic storage found no memory.
  T* data() { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }

 private:
  T inline_[Inline];
  std::unique_ptr<T[]> heap_;
  T* data_ = nullptr;
};

// Sizes of the automatic storage: vectors up to 128 entries, matrices up to 32 x 32.
inline constexpr std::size_t NUMUTIL_INLINE_VECTOR = 128;
inline constexpr std::size_t NUMUTIL_INLINE_MATRIX = 32 * 32;
