// How much of what the program wrote to a descriptor its reader has not read
// yet, where the kernel can tell: the unread bytes of a pipe (FIONREAD), the
// queue of a stream socket not yet taken by the peer (SIOCOUTQ). Nothing is
// measured elsewhere: FIONREAD on a socket counts what the peer sent to this
// program, which is no measure of the reader at all, and a datagram socket,
// a file or a device keeps no queue that the writer can see.
#pragma once

#include <optional>

namespace valscope {

class ReaderBacklog {
 public:
  // Looks once at what the descriptor is.
  explicit ReaderBacklog(int fd);

  // The bytes written and not yet read; nothing when that cannot be
  // measured (or the kernel does not say).
  std::optional<int> Unread() const;

 private:
  int fd_;
  unsigned long request_ = 0;  // the ioctl that measures, 0 for none
};

}  // namespace valscope
