// A block that output is collected in before it is written: the bytes the
// program stores, in order, and how many of them there are. The services'
// inline write front stores short runs here without a call; the writer that
// owns the block (standard output's, on Linux) empties it. A signal handler
// may count the bytes at any moment, so the count is stored after them.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "base/PaddedRun.h"
#include "base/ShortCopy.h"

namespace valscope {

class OutputBlock {
 public:
  // The block is not cleared: no byte of it is written out or read before
  // the program has stored it (the write takes [0, used_), and a padded
  // run's bytes past its end lie beyond used_), so its pages are only
  // touched as output reaches them.
  explicit OutputBlock(std::size_t capacity)
      : capacity_(capacity), data_(std::make_unique_for_overwrite<char[]>(capacity)) {}
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  // Collects a run of 1 to kShortCopyMax bytes when it fits in the block as
  // it is, without a write or a call; false, and nothing collected,
  // otherwise. An empty run is left to the owner's way, as a block that is
  // not open leaves every run (size - 1 wraps for 0, so one test makes both
  // bounds).
  bool TryAppendShort(const char* bytes, std::size_t size) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    if (size - 1 >= kShortCopyMax || size > room_ - used) [[unlikely]]
      return false;
    CopyShort(data_.get() + used, bytes, size);
    // Release: the bytes are stored before a signal handler can count them.
    used_.store(used + size, std::memory_order_release);
    return true;
  }
  // Collects the first size bytes (at most kPaddedRunMax) of a padded run
  // when the block has room for all 16: the whole word is stored, and the
  // bytes past size are left beyond the collected end, where the next run
  // stores over them and no write reaches them. False, and nothing
  // collected, when the room is short.
  [[gnu::always_inline]] bool TryAppendPadded(PaddedRun run, std::size_t size) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    // The block is full once in its capacity's worth of runs: a short room
    // is the rare case, laid out of the way.
    if (used >= paddedLimit_) [[unlikely]]
      return false;
    StorePaddedRun(data_.get() + used, run);
    // Release: the bytes are stored before a signal handler can count them.
    used_.store(used + size, std::memory_order_release);
    return true;
  }
  // The same for a run of any size.
  bool TryAppend(const char* bytes, std::size_t size) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    if (size > room_ - used) return false;
    CopyBytes(data_.get() + used, bytes, size);
    // Release: the bytes are stored before a signal handler can count them.
    used_.store(used + size, std::memory_order_release);
    return true;
  }

 protected:
  ~OutputBlock() = default;
  // From now on runs are collected without the owner's way.
  void Open() {
    room_ = capacity_;
    paddedLimit_ = capacity_ >= kPaddedRunMax ? capacity_ - kPaddedRunMax + 1 : 0;
  }
  std::size_t Capacity() const { return capacity_; }
  // The collected bytes: [Bytes(), Bytes() + Collected()).
  const char* Bytes() const { return data_.get(); }
  std::size_t Collected(std::memory_order order) const { return used_.load(order); }
  // What the block still takes, once it is open.
  std::size_t Room() const { return capacity_ - used_.load(std::memory_order_relaxed); }
  // Forgets the collected bytes, the owner having taken them. Release: a
  // signal handler that sees the count 0 sees no byte of the old ones.
  void Empty() { used_.store(0, std::memory_order_release); }

 private:
  std::size_t capacity_;
  std::unique_ptr<char[]> data_;
  // The bytes [0, used_) are collected.
  std::atomic<std::size_t> used_{0};
  // capacity_ once the owner has taken its first bytes, 0 before, so that
  // the first bytes take the owner's way, which notes them.
  std::size_t room_ = 0;
  // A padded run's whole word fits while fewer than paddedLimit_ bytes are
  // collected: room_ - kPaddedRunMax + 1 once the block is open and that
  // much room, 0 (no run fits) otherwise. Kept with room_, so that the
  // padded way's test is one comparison.
  std::size_t paddedLimit_ = 0;
};

}  // namespace valscope
