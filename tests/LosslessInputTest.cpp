// Standard input read ahead in blocks and nothing lost: however the program
// ends, the next reader of its input file, pipe or socket finds every byte
// after the last one the line editor used; its output is in the file or pipe
// before it waits for input and when it ends; and it ends at once when the
// pipe it writes to is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/linux/LinuxPlatform.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/LookAheadSource.h"
#include "tests/support/ProcessRunner.h"

namespace valscope::test {
namespace {

const std::string& kBanner = kBannerBytes;
const std::string kFiveThenZero =
    "Value 5\r\n 5      0 K : 5      0 M : 5     5\r\n\r\nValue 0\r\n";

std::string Lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// More than one block of input before the entry that ends the run.
const std::string kManyEntries = Lines("12\n", 50000);

// ---------------------------------------------------------------------------
// The platform on its own, in a child process: two bytes read, then an end.

enum class Ending { Exit, Terminated, BrokenOutput };

const char* NameOfEnding(Ending ending) {
  switch (ending) {
    case Ending::Exit:
      return "Exit";
    case Ending::Terminated:
      return "Terminated";
    case Ending::BrokenOutput:
      return "BrokenOutput";
  }
  return "";
}

bool EndedAs(Ending ending, int status) {
  switch (ending) {
    case Ending::Exit:
      return WIFEXITED(status) && WEXITSTATUS(status) == 7;
    case Ending::Terminated:
      return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    case Ending::BrokenOutput:
      return WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
  }
  return false;
}

using EndingCase = std::tuple<SourceKind, Ending>;

class LosslessPlatformEnd : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LosslessPlatformEnd, LeavesTheBytesAfterTheLastOneRead) {
  const auto [kind, ending] = GetParam();
  TestSource source(kind, "abcdefgh");
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  if (ending == Ending::BrokenOutput) close(output[0]);
  LinuxPlatformOptions options;
  options.terminalPath = nullptr;
  options.standardInput = source.Fd();
  options.standardOutput = output[1];
  options.handleSignals = true;
  const Ending how = ending;
  EXPECT_EXIT(
      {
        LinuxPlatform platform(options);
        char bytes[2] = {};
        std::uint16_t count = 0;
        platform.DosRead(0, &bytes[0], 1, count);
        platform.DosRead(0, &bytes[1], 1, count);
        std::uint16_t written = 0;
        platform.DosWrite(1, bytes, 2, written);
        if (how == Ending::Exit) platform.DosExit(1, 7);
        if (how == Ending::Terminated) raise(SIGTERM);
        platform.DosSleep(0);  // the output is written: into a pipe nobody reads
        std::_Exit(99);
      },
      [how](int status) { return EndedAs(how, status); }, "");
  EXPECT_EQ(source.Rest(), "cdefgh");
  if (ending != Ending::BrokenOutput) {
    close(output[1]);
    EXPECT_EQ(ReadRest(output[0]), "ab");  // written before the end, also by the signal
    close(output[0]);
  } else {
    close(output[1]);
  }
}

std::string EndingCaseName(const ::testing::TestParamInfo<EndingCase>& info) {
  return std::string(NameOfSource(std::get<0>(info.param))) + NameOfEnding(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Ends, LosslessPlatformEnd,
                         ::testing::Combine(::testing::Values(SourceKind::File, SourceKind::Pipe,
                                                              SourceKind::StreamSocket),
                                            ::testing::Values(Ending::Exit, Ending::Terminated,
                                                              Ending::BrokenOutput)),
                         EndingCaseName);

// ---------------------------------------------------------------------------
// The built program with its input on a file, a pipe or a stream socket.

struct ProgramRun {
  ExitStatus status;
  std::string output;
  std::string errors;
  std::string unread;  // what the next reader of the input finds
};

ProgramRun RunOn(SourceKind kind, const std::string& input) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  ProgramRun run;
  Fd childInput;  // this process keeps it, to read what the child left
  Fd feed;
  if (kind == SourceKind::File) {
    childInput = MakeTempFile(input);
  } else if (kind == SourceKind::Pipe) {
    Pipe pipe = MakePipe();
    childInput = std::move(pipe.read);
    feed = std::move(pipe.write);
  } else {
    int ends[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    childInput = Fd(ends[0]);
    feed = Fd(ends[1]);
  }
  Pipe output = MakePipe();
  Pipe errors = MakePipe();
  const ChildSetup setup{VALSCOPE_BINARY,
                         {},
                         RunRequest{}.environment,
                         {{0, childInput.get()}, {1, output.write.get()}, {2, errors.write.get()}}};
  const SigpipeHeld held;
  const pid_t pid = Spawn(setup);
  EXPECT_GT(pid, 0);
  if (pid <= 0) return run;
  output.write.Close();
  errors.write.Close();
  Exchange(feed, input, {output.read.get(), errors.read.get()}, {&run.output, &run.errors},
           deadline);
  run.status = Reap(pid, deadline);
  SetNonBlocking(childInput.get());
  run.unread = ReadRest(childInput.get());
  return run;
}

struct UnreadCase {
  const char* name;
  std::string input;
  std::string output;  // after the banner
  std::string unread;
};

using UnreadParam = std::tuple<SourceKind, UnreadCase>;

class LosslessProgramEnd : public ::testing::TestWithParam<UnreadParam> {};

TEST_P(LosslessProgramEnd, LeavesTheInputAfterTheEntryThatEndedIt) {
  const auto& [kind, c] = GetParam();
  const ProgramRun run = RunOn(kind, c.input);
  EXPECT_FALSE(run.status.timedOut);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.unread, c.unread);
  if (!c.output.empty()) {
    EXPECT_EQ(run.output, kBanner + c.output);
  } else {
    const std::string last = "Value 0\r\n";
    EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
  }
}

// What follows the last entry; a pipe holds it whole.
const std::string kRest = "rest of the input\n" + Lines("after the end\n", 2800);

std::string UnreadName(const ::testing::TestParamInfo<UnreadParam>& info) {
  return std::string(NameOfSource(std::get<0>(info.param))) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LosslessProgramEnd,
    ::testing::Combine(
        ::testing::Values(SourceKind::File, SourceKind::Pipe, SourceKind::StreamSocket),
        ::testing::Values(
            UnreadCase{"ZeroAfterCarriageReturns", "5\r0\r" + kRest, kFiveThenZero, kRest},
            UnreadCase{"ZeroAfterLineFeeds", "5\n0\n" + kRest, kFiveThenZero, kRest},
            UnreadCase{"ZeroBeforeItsLineFeed", "5\r\n0\r\n" + kRest, kFiveThenZero, "\n" + kRest},
            UnreadCase{"EmptyEntry", "\r" + kRest, "Value \r\n", kRest},
            UnreadCase{"BreakByte", "12\x03" + kRest, "Value *Break*", kRest},
            UnreadCase{"ManyBlocksBefore", kManyEntries + "0\n" + kRest, "", kRest})),
    UnreadName);

// The two pipelines a user writes, through the shell.
struct PipelineCase {
  const char* name;
  const char* script;  // run by /bin/sh with $VALSCOPE and $INPUT set
};

class LosslessPipeline : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(LosslessPipeline, TheNextCommandPrintsWhatFollowsTheLastEntry) {
  const std::string input = "5\r0\r" + kRest;
  char path[] = "/tmp/valscope-pipeline-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fd);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  Pipe output = MakePipe();
  Pipe errors = MakePipe();
  Fd none(open("/dev/null", O_RDONLY | O_CLOEXEC));
  std::vector<std::string> environment = RunRequest{}.environment;
  environment.push_back(std::string("VALSCOPE=") + VALSCOPE_BINARY);
  environment.push_back(std::string("INPUT=") + path);
  const ChildSetup setup{"/bin/sh",
                         {"-c", GetParam().script},
                         environment,
                         {{0, none.get()}, {1, output.write.get()}, {2, errors.write.get()}}};
  const pid_t pid = Spawn(setup);
  ASSERT_GT(pid, 0);
  output.write.Close();
  errors.write.Close();
  std::string printed, complaints;
  Fd noFeed;
  Exchange(noFeed, "", {output.read.get(), errors.read.get()}, {&printed, &complaints}, deadline);
  const ExitStatus status = Reap(pid, deadline);
  unlink(path);
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(printed, kBanner + kFiveThenZero + kRest);
}

std::string PipelineName(const ::testing::TestParamInfo<PipelineCase>& pipeline) {
  return pipeline.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shell, LosslessPipeline,
    ::testing::Values(PipelineCase{"FileIntoAGroup", "{ \"$VALSCOPE\"; cat; } < \"$INPUT\""},
                      PipelineCase{"PipeIntoAGroup", "cat \"$INPUT\" | { \"$VALSCOPE\"; cat; }"}),
    PipelineName);

// ---------------------------------------------------------------------------
// Output handed over before each wait for input, and kept when a signal ends
// the wait.

// The whole file, read without moving the offset that the child writes at.
std::string FileContents(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t n; (n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Waits until the file holds the bytes; false when the deadline passes first.
bool WaitForFile(int fd, const std::string& expected, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (FileContents(fd) == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(LosslessWaits, OutputIsInTheFileWhileTheProgramWaitsAndAfterSigterm) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  Pipe input = MakePipe();
  Fd output = MakeTempFile();
  Pipe errors = MakePipe();
  const ChildSetup setup{VALSCOPE_BINARY,
                         {},
                         RunRequest{}.environment,
                         {{0, input.read.get()}, {1, output.get()}, {2, errors.write.get()}}};
  const SigpipeHeld held;
  const pid_t pid = Spawn(setup);
  ASSERT_GT(pid, 0);
  errors.write.Close();
  std::string expected = kBanner + "Value ";
  EXPECT_TRUE(WaitForFile(output.get(), expected, deadline)) << "before the first entry";
  for (const char* entry : {"5", "-1", "&H10&"}) {
    const std::string line = std::string(entry) + "\r\n";
    ASSERT_EQ(write(input.write.get(), line.data(), line.size()),
              static_cast<ssize_t>(line.size()));
    expected += std::string(entry) + "\r\n";
    expected += entry == std::string("5")    ? " 5      0 K : 5      0 M : 5     5"
                : entry == std::string("-1") ? "-1      0 K :-1      0 M :-1     FFFFFFFF"
                                             : " 16      0 K : 16      0 M : 16     10";
    expected += "\r\n\r\nValue ";
    EXPECT_TRUE(WaitForFile(output.get(), expected, deadline)) << "after " << entry;
  }
  kill(pid, SIGTERM);
  const ExitStatus status = Reap(pid, deadline);
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_EQ(FileContents(output.get()), expected);
  // Every byte written was used: the next reader gets what comes after.
  ASSERT_EQ(write(input.write.get(), "next", 4), 4);
  input.write.Close();
  EXPECT_EQ(ReadRest(input.read.get()), "next");
}

// ---------------------------------------------------------------------------
// A pipe that nobody reads any more ends the program, as it ends any tool.

TEST(LosslessClosedPipe, EndsTheProgramAtOnce) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  Fd input = MakeTempFile(Lines("123456\n", 300000));
  Pipe output = MakePipe();
  Pipe errors = MakePipe();
  const ChildSetup setup{VALSCOPE_BINARY,
                         {},
                         RunRequest{}.environment,
                         {{0, input.get()}, {1, output.write.get()}, {2, errors.write.get()}}};
  const pid_t pid = Spawn(setup);
  ASSERT_GT(pid, 0);
  output.write.Close();
  errors.write.Close();
  std::string head;
  char chunk[256];
  while (std::count(head.begin(), head.end(), '\n') < 3) {
    const ssize_t n = read(output.read.get(), chunk, sizeof chunk);
    if (n <= 0) break;
    head.append(chunk, static_cast<std::size_t>(n));
  }
  output.read.Close();  // as head -3 does after its third line
  const ExitStatus status = Reap(pid, deadline);
  EXPECT_FALSE(status.timedOut) << "still running after 20 s";
  EXPECT_EQ(status.signal, SIGPIPE);
  EXPECT_EQ(ReadRest(errors.read.get()), "");
  EXPECT_EQ(head.substr(0, kBanner.size()), kBanner);
}

}  // namespace
}  // namespace valscope::test
