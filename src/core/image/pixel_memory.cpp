#include "core/image/pixel_memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace vantrel {
namespace {

constexpr size_t kPoolMin = size_t{1} << 20;  // smaller buffers are cheap enough as they are
constexpr size_t kHuge = size_t{2} << 20;
constexpr size_t kAlign = 64;

class Cache {
 public:
  static Cache& Instance() {
    static Cache* cache = new Cache();  // outlives static bitmaps destroyed at exit
    return *cache;
  }

  // Smallest cached block that fits and is not more than twice the request.
  uint8_t* Take(size_t size, size_t& capacity) {
    std::lock_guard lock(mutex_);
    auto it = blocks_.lower_bound(size);
    if (it == blocks_.end() || it->first > size * 2) return nullptr;
    capacity = it->first;
    uint8_t* p = it->second;
    cached_ -= it->first;
    blocks_.erase(it);
    return p;
  }

  bool Give(uint8_t* p, size_t capacity) {
    std::lock_guard lock(mutex_);
    if (capacity > limit_) return false;
    while (cached_ + capacity > limit_ && !blocks_.empty()) {
      auto oldest = blocks_.begin();  // evict the smallest first; large blocks are the costly ones
      cached_ -= oldest->first;
      std::free(oldest->second);
      blocks_.erase(oldest);
    }
    blocks_.emplace(capacity, p);
    cached_ += capacity;
    return true;
  }

  void Trim() {
    std::lock_guard lock(mutex_);
    for (auto& [cap, p] : blocks_) std::free(p);
    blocks_.clear();
    cached_ = 0;
  }

  // Blocks that a request of `size` would take (Take's rule).
  int Serving(size_t size) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto it = blocks_.lower_bound(size); it != blocks_.end() && it->first <= size * 2; ++it)
      ++n;
    return n;
  }

  size_t Limit() {
    std::lock_guard lock(mutex_);
    return limit_;
  }

  size_t Cached() {
    std::lock_guard lock(mutex_);
    return cached_;
  }

  void SetLimit(size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      limit_ = bytes;
    }
    if (bytes == 0) Trim();
  }

 private:
  Cache() {
    if (const char* mb = std::getenv("VANTREL_POOL_MB")) limit_ = std::strtoull(mb, nullptr, 10) << 20;
  }
  std::mutex mutex_;
  std::multimap<size_t, uint8_t*> blocks_;
  size_t cached_ = 0;
  size_t limit_ = size_t{1} << 30;
};

uint8_t* FreshBlock(size_t capacity) {
  const size_t align = capacity >= kHuge ? kHuge : kAlign;
  void* p = std::aligned_alloc(align, (capacity + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  if (capacity >= kHuge) ::madvise(p, capacity, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(p);
}

}  // namespace

PixelMemory& PixelMemory::operator=(PixelMemory&& o) noexcept {
  if (this != &o) {
    Release();
    data_ = o.data_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  return *this;
}

namespace {
std::atomic<size_t> gLargestRequest{0};
}  // namespace

size_t PixelMemoryLargestRequest() {
  return gLargestRequest.load(std::memory_order_relaxed);
}
void ResetPixelMemoryLargestRequest() {
  gLargestRequest.store(0, std::memory_order_relaxed);
}

void PixelMemory::Allocate(size_t size) {
  for (size_t seen = gLargestRequest.load(std::memory_order_relaxed);
       size > seen &&
       !gLargestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed);) {
  }
  if (data_ && size <= capacity_ && (capacity_ < kPoolMin || size * 2 >= capacity_)) {
    size_ = size;
    return;
  }
  Release();
  if (size == 0) return;
  size_t capacity = 0;
  uint8_t* p = size >= kPoolMin ? Cache::Instance().Take(size, capacity) : nullptr;
  if (!p) {
    // Round large requests up to whole huge pages so blocks of similar size are interchangeable.
    capacity = size >= kPoolMin ? (size + kHuge - 1) / kHuge * kHuge : (size + kAlign - 1) / kAlign * kAlign;
    p = FreshBlock(capacity);
  }
  data_ = p;
  size_ = size;
  capacity_ = capacity;
}

void PixelMemory::Release() {
  if (!data_) return;
  if (capacity_ < kPoolMin || !Cache::Instance().Give(data_, capacity_)) std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void WarmPixelMemory(size_t size, int count, const std::atomic<bool>* stop) {
  if (size < kPoolMin) return;
  Cache& cache = Cache::Instance();
  const size_t capacity = (size + kHuge - 1) / kHuge * kHuge;  // as Allocate rounds it
  for (int made = cache.Serving(size); made < count; ++made) {
    if (cache.Cached() + capacity > cache.Limit()) return;
    uint8_t* p = nullptr;
    try {
      p = FreshBlock(capacity);
    } catch (const std::bad_alloc&) {
      return;
    }
    // Fault every page in now (the kernel clears it): a write per 4 KiB page, each fault short.
    // (One MADV_POPULATE_WRITE over the block would hold the address-space lock for the whole
    // block, and the window's own allocations would wait for it.)
    bool stopped = false;
    for (size_t i = 0; i < capacity && !stopped; i += 4096) {
      p[i] = 0;
      stopped = stop && i % kHuge == 0 && stop->load(std::memory_order_relaxed);
    }
    if (!cache.Give(p, capacity)) std::free(p);
    if (stopped) return;
  }
}

std::shared_ptr<std::atomic<bool>> WarmPixelMemoryInBackground(size_t size, int count) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  if (size < kPoolMin || count <= 0) return stop;
  // Detached: it only fills the cache, which outlives every thread.
  std::thread([size, count, stop] {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    WarmPixelMemory(size, count, stop.get());
  }).detach();
  return stop;
}

size_t PixelMemoryCachedBytes() { return Cache::Instance().Cached(); }
void PixelMemoryTrim() { Cache::Instance().Trim(); }
void SetPixelMemoryCacheLimit(size_t bytes) { Cache::Instance().SetLimit(bytes); }

}  // namespace vantrel
