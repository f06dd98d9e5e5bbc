#pragma once

// Bytes that start on a page. The kernel's copy of a read(2) (rep movsb)
// runs at about a third of its speed when the buffer starts a few bytes
// past the page offset of the file's bytes it receives (8 or 16 on the
// development machine; bench/README.md), and a buffer left to the
// allocator lands anywhere. On a page, a block's buffer and its bytes in
// the page cache lie the file offset's remainder apart, which for the
// readers' blocks is 0 or a multiple of 64.

#include <cstddef>
#include <new>
#include <vector>

inline constexpr std::size_t PageSize = 4096;

template <typename T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <typename U>
  constexpr PageAllocator(const PageAllocator<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{PageSize}));
  }
  void deallocate(T* pointer, std::size_t) { ::operator delete (pointer, std::align_val_t{PageSize}); }
  friend bool operator==(const PageAllocator&, const PageAllocator&) { return true; }
};

using AlignedBytes = std::vector<unsigned char, PageAllocator<unsigned char>>;
