// A block that input is read ahead into: the bytes looked at and how many
// of them have been used. The services' inline read front takes a run from
// here without the platform's virtual read; the reader that owns the block
// (standard input's, on Linux) fills it. A signal handler may count the bytes used at any moment,
// so that count is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/InputRun.h"

namespace valscope {

class InputBlock {
 public:
  InputBlock(const InputBlock&) = delete;
  InputBlock& operator=(const InputBlock&) = delete;

  // Bytes looked at and not yet used.
  std::size_t Available() const { return end_ - used_.load(std::memory_order_relaxed); }

  // Uses up to size available bytes, up to the end of their run (see
  // InputRunLength), and returns how many. The bytes of buffer after them
  // may be written as well, up to size (see CopyInputRun). Inline: with the
  // input statement's field conversion mostly a short shortcut, the copy
  // inside the reader's loop no longer keeps the compiler from inlining the
  // statement's own steps, and the call's prologue is saved.
  std::size_t Take(std::uint8_t* buffer, std::size_t size) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    std::size_t n = end_ - used;
    if (n > size) n = size;
    n = CopyInputRun(buffer, block_.get() + used, n);
    used_.store(used + n, std::memory_order_relaxed);
    return n;
  }

 protected:
  // The block is not cleared: only block_[0, end_) is ever read, and the
  // owner stores those bytes first.
  explicit InputBlock(std::size_t capacity)
      : block_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)) {}
  ~InputBlock() = default;

  // Nothing looked at, nothing used: the next take comes from a refill.
  void Empty() {
    used_.store(0);
    end_ = 0;
  }

  std::unique_ptr<std::uint8_t[]> block_;
  // block_[0, end_) holds the bytes looked at; [0, used_) of them are used.
  std::size_t end_ = 0;
  std::atomic<std::size_t> used_{0};
};

}  // namespace valscope
