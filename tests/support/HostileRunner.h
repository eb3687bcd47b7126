// Runs the program as a child process with standard handles that a careless
// caller or a broken pipeline may hand it: a file, a pipe, /dev/null, /dev/full,
// or no handle at all. Built on the process helpers of ProcessRunner.h: the
// child has a session of its own and no controlling terminal, and it is killed
// when it does not end within the time limit.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProcessRunner.h"

namespace valscope::test {

inline constexpr std::chrono::seconds kHostileTimeLimit{20};

enum class InputHandle { File, Pipe, DevNull, Closed };
enum class OutputHandle { Pipe, File, DevFull, Closed };

struct HostileRequest {
  std::string input;
  InputHandle in = InputHandle::File;
  OutputHandle out = OutputHandle::Pipe;
};

struct HostileResult {
  ExitStatus status;
  std::string output;       // standard output, when it goes to a pipe or a file
  std::string errors;       // standard error
  std::string unreadInput;  // what follows the last byte the child took from a file or pipe
};

inline HostileResult RunHostile(const std::string& path, const HostileRequest& request) {
  const Clock::time_point deadline = Clock::now() + kHostileTimeLimit;
  HostileResult result;
  std::vector<std::pair<int, int>> descriptors;

  Fd inputSource;  // this process's descriptor of the child's standard input
  Fd feed;         // the write end of an input pipe
  switch (request.in) {
    case InputHandle::File:
      inputSource = MakeTempFile(request.input);
      break;
    case InputHandle::Pipe: {
      Pipe pipe = MakePipe();
      inputSource = std::move(pipe.read);
      feed = std::move(pipe.write);
      break;
    }
    case InputHandle::DevNull:
      inputSource = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      break;
    case InputHandle::Closed:
      break;
  }
  if (inputSource.IsOpen()) descriptors.push_back({0, inputSource.get()});

  Pipe outputPipe;
  Fd outputSink;
  switch (request.out) {
    case OutputHandle::Pipe:
      outputPipe = MakePipe();
      descriptors.push_back({1, outputPipe.write.get()});
      break;
    case OutputHandle::File:
      outputSink = MakeTempFile();
      descriptors.push_back({1, outputSink.get()});
      break;
    case OutputHandle::DevFull:
      outputSink = Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
      descriptors.push_back({1, outputSink.get()});
      break;
    case OutputHandle::Closed:
      break;
  }
  Pipe errorPipe = MakePipe();
  descriptors.push_back({2, errorPipe.write.get()});

  const SpawnSpec spec{path, {}, RunRequest{}.environment, descriptors};
  const SigpipeHeld held;
  const pid_t pid = Spawn(spec);
  if (pid < 0) return result;
  outputPipe.write.Close();
  errorPipe.write.Close();

  std::vector<int> sources{errorPipe.read.get()};
  std::vector<std::string*> sinks{&result.errors};
  if (request.out == OutputHandle::Pipe) {
    sources.push_back(outputPipe.read.get());
    sinks.push_back(&result.output);
  }
  Exchange(feed, request.input, sources, sinks, deadline);
  result.status = Reap(pid, deadline);
  if (request.out == OutputHandle::File) {
    ::lseek(outputSink.get(), 0, SEEK_SET);
    result.output = ReadRest(outputSink.get());
  }
  // The file shares its offset with the child's descriptor, and the pipe keeps
  // what the child did not take: both show where the child stopped reading.
  if (request.in == InputHandle::File || request.in == InputHandle::Pipe) {
    SetNonBlocking(inputSource.get());
    result.unreadInput = ReadRest(inputSource.get());
  }
  return result;
}

}  // namespace valscope::test
