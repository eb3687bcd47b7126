// A file, pipe or stream socket filled with given bytes, for the tests of
// reading standard input ahead: the reader under test gets Fd(), and Rest()
// is what the next reader of the same file or pipe finds.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace valscope::test {

enum class SourceKind { File, Pipe, StreamSocket };

inline const char* NameOfSource(SourceKind kind) {
  switch (kind) {
    case SourceKind::File:
      return "File";
    case SourceKind::Pipe:
      return "Pipe";
    case SourceKind::StreamSocket:
      return "StreamSocket";
  }
  return "";
}

// A file, pipe or socket that holds the given bytes and then ends. Small
// inputs are written at once; a writer thread feeds a pipe or socket that
// cannot hold them all.
class TestSource {
 public:
  TestSource(SourceKind kind, const std::string& bytes) {
    int ends[2] = {-1, -1};
    switch (kind) {
      case SourceKind::File: {
        file_ = std::tmpfile();
        EXPECT_NE(file_, nullptr);
        if (file_ == nullptr) return;
        read_ = fileno(file_);
        EXPECT_EQ(write(read_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lseek(read_, 0, SEEK_SET);
        return;
      }
      case SourceKind::Pipe:
        EXPECT_EQ(pipe(ends), 0);
        break;
      case SourceKind::StreamSocket:
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        break;
    }
    read_ = ends[0];
    if (bytes.size() <= kWrittenAtOnce) {
      EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(ends[1]);
      return;
    }
    writer_ = std::thread([fd = ends[1], bytes] {
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }
  ~TestSource() {
    if (writer_.joinable()) {
      Rest();
      writer_.join();
    }
    if (file_ != nullptr) {
      std::fclose(file_);
    } else if (read_ >= 0) {
      close(read_);
    }
  }
  TestSource(const TestSource&) = delete;
  TestSource& operator=(const TestSource&) = delete;

  int Fd() const { return read_; }

  // What the next reader finds, to the end of the input.
  std::string Rest() {
    std::string rest;
    char chunk[4096];
    for (ssize_t n; (n = read(read_, chunk, sizeof chunk)) > 0;) {
      rest.append(chunk, static_cast<std::size_t>(n));
    }
    return rest;
  }

 private:
  static constexpr std::size_t kWrittenAtOnce = 4096;  // any pipe holds that much

  std::FILE* file_ = nullptr;
  int read_ = -1;
  std::thread writer_;
};

inline std::string SourceKindName(const ::testing::TestParamInfo<SourceKind>& kind) {
  return NameOfSource(kind.param);
}

}  // namespace valscope::test
