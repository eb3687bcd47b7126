#include "platform/posix/ReaderBacklog.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace valscope {
namespace {

int SocketType(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? type : 0;
}

}  // namespace

ReaderBacklog::ReaderBacklog(int fd) : fd_(fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  if (S_ISFIFO(info.st_mode)) {
    request_ = FIONREAD;
  } else if (S_ISSOCK(info.st_mode) && SocketType(fd) == SOCK_STREAM) {
    request_ = SIOCOUTQ;
  }
}

std::optional<int> ReaderBacklog::Unread() const {
  int unread = 0;
  if (request_ == 0 || ioctl(fd_, request_, &unread) != 0) return std::nullopt;
  return unread;
}

}  // namespace valscope
