#pragma once

// Bytes on a cache line's boundary. The kernel copies a read(2) into a
// buffer that starts 8 or 16 bytes past one at about a third of its speed
// on the development machine (bench-userbase-records), so the readers'
// blocks start on one.

#include <cstddef>
#include <new>
#include <vector>

inline constexpr std::size_t CacheLine = 64;

template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  CacheLineAllocator() = default;
  template <typename U>
  constexpr CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new (count * sizeof(T), std::align_val_t{CacheLine}));
  }
  void deallocate(T* pointer, std::size_t) { ::operator delete (pointer, std::align_val_t{CacheLine}); }
  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
};

using AlignedBytes = std::vector<unsigned char, CacheLineAllocator<unsigned char>>;
