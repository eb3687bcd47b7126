// Start-up and termination of the frame on the virtual platform: the order
// of the steps, the failure paths and the classification of the handles.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/frame/Startup.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// An environment block written as one literal with its NULs: every byte
// the literal spells, without the terminator the compiler adds.
template <std::size_t N>
std::string Block(const char (&text)[N]) {
  // N counts the added terminator, hence N - 1. Passing the length is what keeps the inner NULs: a
  // string built from the pointer alone would end at the first one.
  return std::string(text, N - 1);
}

// Compares whole log entries, arguments included, and tells neither how often nor in which order a
// call was made.
bool Called(const VirtualPlatform& vp, const std::string& call) {
  return std::find(vp.calls.begin(), vp.calls.end(), call) != vp.calls.end();
}

TEST(Startup, CallsTheServicesInOrder) {
  VirtualPlatform vp;
  vp.ConsoleBoth();
  vp.kbdStatusBusy = 2;
  StartedRuntime rt(vp);
  // The whole log is compared, so an additional call fails the test as well as a missing one.
  // Vector 0 is set twice, because a start-up handler for divide faults serves until the run-time
  // one replaces it. The two busy answers each lead to a DosSleep(0) and another try, and the
  // third try succeeds.
  const std::vector<std::string> expected = {
      "DosReallocSeg",     "DosSetVec(0)",         "DosSetVec(16)",     "DosError(0)",
      "DosSetVec(0)",      "DosSetVec(4)",         "DosOpen(KBD$)",     "DosDevIOCtl",
      "DosClose(30)",      "DosQHandType(1)",      "DosQHandType(0)",   "DosSetSigHandler(1,1)",
      "KbdSetStatus busy", "DosSleep(0)",          "KbdSetStatus busy", "DosSleep(0)",
      "KbdSetStatus(4)",   "DosSetSigHandler(4,1)"};
  EXPECT_EQ(vp.calls, expected);
  EXPECT_TRUE(rt->frame.facts.enhancedKeyboard);
  EXPECT_FALSE(rt->frame.facts.detached);
  EXPECT_EQ(rt->frame.fpu.control, FPU_CONTROL_WORD);
  EXPECT_EQ(rt->console.State().flags & (InputRedirected | OutputRedirected), 0);
}

TEST(Startup, DetachedProcessSkipsConsoleAndKeyboard) {
  VirtualPlatform vp;
  vp.hasScreen = false;
  StartedRuntime rt(vp);
  EXPECT_TRUE(rt->frame.facts.detached);
  EXPECT_FALSE(Called(vp, "DosOpen(KBD$)"));
  EXPECT_FALSE(Called(vp, "KbdSetStatus(4)"));
  EXPECT_FALSE(Called(vp, "DosSetSigHandler(1,1)"));
  // This handler is installed with or without a screen, whereas the one checked above depends on
  // the console.
  EXPECT_TRUE(Called(vp, "DosSetSigHandler(4,1)"));
}

TEST(Startup, KeyboardTypeNeverFailsTheStart) {
  struct Case {
    bool missing, queryFails;
    std::uint16_t type;
    bool enhanced, closed;
  };
  // The type counts only when the query worked: in the third case it is 1, yet the keyboard is not
  // taken as enhanced. A device that was opened is closed even after a failed query; one that
  // could not be opened is neither queried nor closed.
  for (const Case c : {Case{false, false, 1, true, true}, Case{false, false, 0, false, true},
                       Case{false, true, 1, false, true}, Case{true, false, 1, false, false}}) {
    VirtualPlatform vp;
    vp.keyboardDeviceMissing = c.missing;
    vp.keyboardQueryFails = c.queryFails;
    vp.keyboardType = c.type;
    StartedRuntime rt(vp);
    EXPECT_EQ(rt->frame.facts.enhancedKeyboard, c.enhanced);
    EXPECT_EQ(Called(vp, "DosClose(30)"), c.closed);
    EXPECT_EQ(Called(vp, "DosDevIOCtl"), !c.missing);
  }
}

TEST(Startup, ClassifiesTheStandardHandles) {
  struct Case {
    VirtualHandle handle;
    bool redirected;
  };
  const Case cases[] = {
      {{HANDTYPE_FILE, 0, false}, true},
      {{HANDTYPE_PIPE, 0, false}, true},
      {{HANDTYPE_DEVICE, DEVATTR_STDIN | DEVATTR_STDOUT, false}, false},
      {{HANDTYPE_DEVICE, DEVATTR_STDOUT, false}, false},
      {{HANDTYPE_DEVICE, DEVATTR_NUL, false}, true},
      {{HANDTYPE_DEVICE, 0, false}, true},
      {{HANDTYPE_DEVICE, DEVATTR_STDIN | DEVATTR_STDOUT, true}, true},  // query refused
  };
  for (const Case& c : cases) {
    // Each case is put on one handle at a time while the other stays on the console. The output
    // attribute alone is enough for a device to count as the console, even on the input handle.
    for (std::uint16_t handle : {STDIN_HANDLE, STDOUT_HANDLE}) {
      VirtualPlatform vp;
      vp.ConsoleBoth();
      vp.handles[handle] = c.handle;
      StartedRuntime rt(vp);
      const std::uint8_t flag = handle == STDIN_HANDLE ? InputRedirected : OutputRedirected;
      EXPECT_EQ(rt->console.State().Has(flag), c.redirected)
          << "handle " << handle << " type " << c.handle.type << " attr " << c.handle.attr;
    }
  }
}

TEST(Startup, NullDeviceInputOfADetachedProcessCountsAsTheConsole) {
  VirtualPlatform vp;
  vp.hasScreen = false;
  // With a screen the null device counts as redirected, as the table above shows. Here it is taken
  // for the keyboard, so the first read fails with error 68 instead of finding the end of the
  // input.
  vp.handles[STDIN_HANDLE] = VirtualHandle{HANDTYPE_DEVICE, DEVATTR_NUL, false};
  vp.handles[STDOUT_HANDLE] = VirtualHandle{HANDTYPE_FILE, 0, false};
  const Outcome outcome = RunProgram(vp);
  // The keyboard is needed but there is none.
  EXPECT_NE(outcome.output.find("Error 68 occurred in module VALSCOPE"), std::string::npos);
  EXPECT_EQ(outcome.exitCode, 0);
}

TEST(Startup, ReadsTheInheritedHandlesVariable) {
  struct Case {
    std::string environment;
    std::array<std::uint8_t, 6> flags;
  };
  // Two letters make one byte, high half first, each worth its distance from 'A': BC is 1 and 2,
  // so 0x12. The first variable of that name wins. An empty string at the very start is passed
  // over, but a later one ends the block.
  const Case cases[] = {
      {Block("_C_FILE_INFO=AAABAB\0\0"), {0x00, 0x01, 0x01, 0, 0, 0}},
      {Block("A=1\0_C_FILE_INFO=BCAAAAAAAAAB\0\0"), {0x12, 0, 0, 0, 0, 0x01}},
      {Block("\0_C_FILE_INFO=AB\0\0"), {0x01, 0, 0, 0, 0, 0}},
      {Block("_C_FILE_INFO=AB@B\0\0"), {0x01, 0, 0, 0, 0, 0}},    // stops below 'A'
      {Block("_c_file_info=AB\0\0"), {0, 0, 0, 0, 0, 0}},         // case as written
      {Block("X=1\0\0_C_FILE_INFO=AB\0\0"), {0, 0, 0, 0, 0, 0}},  // after the end
      {Block("_C_FILE_INFO=AB\0_C_FILE_INFO=AC\0\0"), {0x01, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 40> flags{};
    ReadInheritedHandles(c.environment, flags);
    for (std::size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(flags[i], c.flags[i]) << i;
  }
  std::array<std::uint8_t, 40> flags{};
  // A hundred letters make 50 bytes of 0x11 for 40 places, so the last place must be filled and
  // the other ten bytes must not be written past it.
  ReadInheritedHandles("_C_FILE_INFO=" + std::string(100, 'B') + Block("\0\0"), flags);
  EXPECT_EQ(flags[39], 0x11);  // entries past the 40th are dropped
}

TEST(Startup, ExitClosesOnlyInheritedHandlesFrom3To19) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  std::string value;
  for (int handle = 0; handle <= 21; ++handle) {
    // AB gives 0x01, open, and AC gives 0x02. Handles 0 to 2 and 20 are marked open on purpose
    // although they lie outside the range, so that the result shows both limits.
    const bool open = handle < 3 || handle == 5 || handle == 19 || handle == 20;
    value += open ? "AB" : "AC";  // bit 1 alone does not count as open
  }
  vp.image.environment = "_C_FILE_INFO=" + value + Block("\0\0");
  // With no keyboard device start-up has no handle of its own to close, so the list checked below
  // holds just those closed at exit.
  vp.keyboardDeviceMissing = true;
  vp.input = "0\r\n";
  RunProgram(vp);
  EXPECT_EQ(vp.closedHandles, (std::vector<std::uint16_t>{5, 19}));
}

// One way for the start to fail and the ending it must have. The set-up is a plain function
// pointer, so its lambdas cannot capture anything. Whether the terminator ran is read from
// DosError(1) in the call log.
struct FailureCase {
  const char* name;
  void (*setUp)(VirtualPlatform&);
  std::string output;
  std::uint16_t exitCode;
  bool terminatorRan;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, EndsTheRunAsItShould) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = "5\r\n0\r\n";
  // Comes after the common settings so that a case can override them. The input would make a
  // complete run, so expected output without a banner shows that the run stopped before its first
  // print.
  GetParam().setUp(vp);
  const Outcome outcome = RunProgram(vp);
  EXPECT_EQ(outcome.output, GetParam().output);
  EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
  EXPECT_EQ(Called(vp, "DosError(1)"), GetParam().terminatorRan);
}

// The endings differ in kind. The first two give the bare message twice with exit code 255; the
// third gives it once on its own line with code 0. The last two name the module and address, and
// for them the terminator runs.
INSTANTIATE_TEST_SUITE_P(
    Frame, StartupFailure,
    ::testing::Values(
        FailureCase{"NoCoprocessor", [](VirtualPlatform& vp) { vp.coprocessor = false; },
                    "Internal errorInternal error", 255, false},
        FailureCase{"DataAreaCannotGrow", [](VirtualPlatform& vp) { vp.reallocFails = true; },
                    "Internal errorInternal error", 255, false},
        FailureCase{"DataAreaBelowTheStack", [](VirtualPlatform& vp) { vp.image.stackTop = 70000; },
                    "\r\nInternal error\r\n", 0, false},
        FailureCase{"NoStringSpace", [](VirtualPlatform& vp) { vp.image.stackTop = 65534; },
                    "\r\nError 07 occurred in module VALSCOPE at address 0001:0000\r\n", 0, true},
        FailureCase{"StackTooSmall",
                    [](VirtualPlatform& vp) {
                      // Top and limit are just 5 bytes apart, which leaves next to no stack.
                      vp.image.stackTop = 3040;
                      vp.image.stackLimit = 3035;
                    },
                    "\r\nInternal error in module VALSCOPE at address 0001:0000\r\n", 0, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Startup, ConflictingModuleOptionsAreAnInternalError) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  // A copy is changed, so the module description that other tests use stays as it is. The list
  // handed over ends with a null pointer.
  ModuleHeader module = kConverterModule;
  module.optionFlags = 0x100C;
  const ModuleHeader* modules[] = {&module, nullptr};
  const Outcome outcome = RunProgram(vp, modules);
  EXPECT_EQ(outcome.output, "\r\nInternal error\r\n");
  EXPECT_EQ(outcome.exitCode, 0);
}

TEST(Startup, DivideFaultBeforeTheRunTimeHandlerIsFatal) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  // The runtime is built but not started, and the start-up handler is put in place by hand before
  // the fault is raised. The ending is the same as without a coprocessor: the message twice and
  // exit code 255.
  Runtime rt(vp, kProgramModules);
  rt.frame.divideHandler = FaultHandler::Startup;
  EXPECT_EQ(ExitCodeOf([&] { rt.startup.ProcessorFault(VECTOR_DIVIDE); }), 255);
  EXPECT_EQ(vp.Output(), "Internal errorInternal error");
}

}  // namespace
}  // namespace valscope::test
