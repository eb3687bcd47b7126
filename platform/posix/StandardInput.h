// Standard input read in blocks without taking from it a byte that the
// program does not use. The bytes are looked at ahead of their use: a regular
// file is read ahead and its offset put back when the program ends; a pipe is
// copied with tee(2) into a private pipe and read from there, while only the
// bytes used are taken from the pipe itself; a stream socket is read with
// MSG_PEEK and the bytes used are taken afterwards. Anything else (a
// terminal, /dev/null, another device) is read a byte at a time as asked.
// So the next reader of the same file or pipe finds every byte after the
// last one used.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/InputBlock.h"

namespace valscope {

enum class InputSource {
  File,    // read ahead, put back with lseek
  Pipe,    // looked at with tee, taken as used
  Socket,  // looked at with MSG_PEEK, taken as used
  Device,  // read as asked
};

// What Refill found.
enum class RefillStatus {
  Ok,     // bytes are available
  End,    // the end of the input
  Error,  // a read error; nothing is available
};

class StandardInput final : public InputBlock {
 public:
  static constexpr std::size_t kBlockSize = 65536;

  explicit StandardInput(int fd);
  ~StandardInput();
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  int Fd() const { return fd_; }
  InputSource Source() const { return source_; }

  // Called when nothing is available: gives back the block that has been used
  // up and looks at the next bytes, waiting for them when none are there yet.
  // A device reads at most `wanted` bytes.
  RefillStatus Refill(std::size_t wanted);

  // Gives back what has been looked at and not used: the file offset is put
  // just after the last byte used, and the bytes used are taken from a pipe or
  // a socket. Uses async-signal-safe calls only, so a handler of a signal
  // that ends the process may call it. Afterwards nothing is available.
  void GiveBack();

 private:
  RefillStatus RefillFile(std::size_t wanted);
  RefillStatus RefillPipe(std::size_t wanted);
  RefillStatus RefillSocket();
  RefillStatus RefillDevice(std::size_t wanted);
  // Takes the bytes used of the current block from the pipe or socket.
  bool TakeUsed();
  // A failed read of the private pipe: nothing is available, and the next
  // refill starts with a new private pipe.
  RefillStatus Fail();

  int fd_;
  InputSource source_;
  // The block's used_ is atomic so that a signal handler sees the count of
  // every byte handed out; refills run with signals blocked around their
  // bookkeeping.
  // File: the offset of block_[0], valid once a block has been read.
  std::atomic<off_t> blockOffset_{-1};
  // Pipe: the private pipe that tee fills.
  int teeRead_ = -1;
  int teeWrite_ = -1;
};

}  // namespace valscope
