// Fuzz target: the line editor over any redirected byte stream. The editor
// alone reads line after line until the run ends: every line holds at most
// 255 characters and no zero byte, and the run ends with a break or error 62.
// The whole program then reads the same bytes: its output must consist of
// prompts followed by conversions, redos and one of the three endings, one
// prompt for each line the editor read, and a line that is a plain decimal
// integer must be converted to its value.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/PlainDecimal.h"
#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/VirtualRun.h"

namespace valscope::fuzz {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The last line of the output that a line end ends, or nothing.
std::string_view LastEndedLine(std::string_view output) {
  if (!EndsWith(output, "\r\n")) return {};
  output.remove_suffix(2);
  const std::size_t end = output.rfind("\r\n");
  return end == std::string_view::npos ? output : output.substr(end + 2);
}

struct EditorRun {
  std::vector<std::string> lines;
  Ending ending = Ending::kEndOfInput;
};

std::string CheckedLine(const LineEditor& editor) {
  const std::uint8_t* line = editor.Line();
  const std::uint16_t length = editor.Length();
  Expect(length <= LINE_MAX_LENGTH, "the line holds at most 255 characters");
  Expect(std::find(line, line + length, 0) == line + length, "the line holds no zero byte");
  Expect(line[length] == 0, "a zero byte follows the line");
  Expect(editor.Position() == length, "the line is returned with the position at its end");
  return std::string(reinterpret_cast<const char*>(line), length);
}

EditorRun ReadAllLines(const std::string& input) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = input;
  test::StartedRuntime rt(vp);
  EditorRun run;
  try {
    for (;;) {
      rt->editor.ReadLine();
      run.lines.push_back(CheckedLine(rt->editor));
      Expect(run.lines.size() <= input.size(), "every line takes at least one byte");
    }
  } catch (const ProcessExit& exit) {
    Expect(exit.code == 0, "a break or the end of the input exits with code 0");
  }
  if (EndsWith(vp.Output(), "*Break*")) {
    run.ending = Ending::kBreak;
  } else {
    // Outside the converter the report names no call of it: any offset will do.
    Expect(IsEndOfInputReport(LastEndedLine(vp.Output())),
           "the editor's run ends with a break or error 62");
  }
  return run;
}

}  // namespace

int FuzzLineEditor(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const EditorRun editor = ReadAllLines(input);

  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = input;
  const test::Outcome outcome = test::RunProgram(vp);
  Expect(outcome.exitCode == 0, "the program exits with code 0");
  const Transcript transcript = ReadTranscript(outcome.output);
  const std::size_t read = transcript.attempts.size();
  if (transcript.ending == Ending::kZeroEntry) {
    Expect(read < editor.lines.size(), "the zero entry is a line that the editor reads");
    const auto value = PlainDecimal(editor.lines[read]);
    Expect(!value || *value == 0, "only a zero entry ends the run");
  } else {
    Expect(read == editor.lines.size(), "every line read is converted or redone");
    Expect(transcript.ending == editor.ending, "the program ends as the editor's reading does");
  }
  for (std::size_t i = 0; i < read; ++i) {
    const auto value = PlainDecimal(editor.lines[i]);
    Expect(!value || (transcript.attempts[i].kind == Attempt::kConverted &&
                      transcript.attempts[i].value == *value),
           "a plain decimal entry gives its conversion line");
  }
  return 0;
}

}  // namespace valscope::fuzz
