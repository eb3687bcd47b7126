// Runs the program as a child process with standard handles that a careless
// caller or a broken pipeline may hand it: a file, a pipe, /dev/null, /dev/full,
// or no handle at all. Built on the process helpers of ProcessRunner.h: the
// child has a session of its own and no controlling terminal, and it is killed
// when it does not end within the time limit.
#pragma once

#include <string>

#include "tests/support/ProcessRunner.h"

namespace valscope::test {

inline constexpr std::chrono::seconds kHostileTimeLimit{20};

using InputHandle = InputKind;
using OutputHandle = OutputKind;
using HostileResult = RunResult;

struct HostileRequest {
  std::string input;
  InputHandle in = InputHandle::File;
  OutputHandle out = OutputHandle::Pipe;
};

inline HostileResult RunHostile(const std::string& path, const HostileRequest& request) {
  RunRequest run;
  run.input = request.input;
  run.inputKind = request.in;
  run.outputKind = request.out;
  run.timeLimit = kHostileTimeLimit;
  return RunChild(path, run);
}

}  // namespace valscope::test
