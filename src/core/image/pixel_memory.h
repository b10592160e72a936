#pragma once
// Large pixel buffers come from here. Fresh memory is expensive on first touch (page faults,
// about 2.6 ms per MiB on the target machines) while reused memory runs at memory speed, so
// freed buffers of 1 MiB and more are kept in a small process-wide cache and handed out again,
// and new large buffers are aligned to 2 MiB and marked for transparent huge pages.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantrel {

class PixelMemory {
 public:
  PixelMemory() = default;
  explicit PixelMemory(size_t size) { Allocate(size); }
  ~PixelMemory() { Release(); }
  PixelMemory(const PixelMemory&) = delete;
  PixelMemory& operator=(const PixelMemory&) = delete;
  PixelMemory(PixelMemory&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  PixelMemory& operator=(PixelMemory&& o) noexcept;

  // Contents are unspecified afterwards (reused memory keeps old bytes). Throws std::bad_alloc.
  void Allocate(size_t size);
  void Release();
  // Fewer bytes in use, the block and its bytes kept (an in-place crop). `size` <= Size().
  void Shrink(size_t size) {
    if (size < size_) size_ = size;
  }

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Makes sure the cache holds `count` blocks that serve a request of `size` bytes, their pages
// already touched. Called on a thread of its own when a large buffer will soon be needed (a RAW
// development knows its size long before its pixels are ready): the first touch of fresh memory
// is then paid beside the work instead of on the critical path. Makes nothing past the limit.
// Raising `stop` ends it between two huge pages; a block begun is cached all the same (the
// rest of its pages are touched by whoever uses it).
void WarmPixelMemory(size_t size, int count, const std::atomic<bool>* stop = nullptr);
// The same on a thread of its own at low priority (it never delays the window), returning at
// once. The flag returned stops it: raised when the work it prepares for starts, whose own
// first touches then take over instead of competing with it.
std::shared_ptr<std::atomic<bool>> WarmPixelMemoryInBackground(size_t size, int count);

// Cache statistics and control (tests and benchmarks).
size_t PixelMemoryCachedBytes();
void PixelMemoryTrim();  // frees every cached block
// Upper bound of cached bytes (default 1 GiB, or VANTREL_POOL_MB from the environment).
void SetPixelMemoryCacheLimit(size_t bytes);
// The largest single request Allocate has served since the last reset: tests show that a reader
// refused a damaged file before it asked for the memory its header claimed.
size_t PixelMemoryLargestRequest();
void ResetPixelMemoryLargestRequest();

}  // namespace vantrel
