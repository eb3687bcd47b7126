// The manual page: it renders without a warning, the report it shows names
// the address that the program gives, and its list of messages is the
// program's message table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/frame/MessageTable.h"
#include "tests/support/ConverterSource.h"

namespace valscope::test {
namespace {

const std::string kManPage = std::string(VALSCOPE_SOURCE_DIR) + "/docs/valscope.1";

// What the shell command writes on standard output and standard error, and
// whether it succeeded.
bool RunCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  return pclose(pipe) == 0;
}

TEST(ManPage, RendersWithoutWarnings) {
  std::string ignored;
  if (!RunCommand("command -v groff", ignored)) GTEST_SKIP() << "groff is not installed";
  std::string warnings;
  EXPECT_TRUE(RunCommand("groff -man -Tutf8 -ww -z '" + kManPage + "'", warnings));
  EXPECT_EQ(warnings, "");
}

std::string Page() {
  std::ifstream file(kManPage);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ManPage, ShowsTheAddressOfTheInputStatement) {
  const std::string page = Page();
  const std::string report =
      "Error 62 occurred in module VALSCOPE at address " + AddressOfCall(CALL_INPUT_STATEMENT);
  EXPECT_NE(page.find(report), std::string::npos) << report;
}

// The text of a roff line as it reads: \- is a minus, "\ " a space that is not
// stretched, \e a backslash; then \r, as the page writes it, a carriage return.
std::string Unescaped(const std::string& roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size()) {
      const char next = roff[++i];
      text += next == 'e' ? '\\' : next;
    } else {
      text += roff[i];
    }
  }
  for (std::size_t at; (at = text.find("\\r")) != std::string::npos;) text.replace(at, 2, "\r");
  return text;
}

struct ListedMessage {
  std::uint16_t id;
  std::string text;
  bool operator==(const ListedMessage&) const = default;
};

void PrintTo(const ListedMessage& message, std::ostream* os) {
  *os << std::hex << message.id << " \"" << message.text << "\"";
}

// The section MESSAGES: per message a tag ".B <id in hexadecimal>" and a line
// that starts with its text in double quotes.
std::vector<ListedMessage> ListedMessages(const std::string& page) {
  std::vector<ListedMessage> messages;
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line) && line != ".SH MESSAGES") {
  }
  while (std::getline(lines, line) && line.rfind(".SH ", 0) != 0) {
    if (line.rfind(".B ", 0) != 0) continue;
    const auto id = static_cast<std::uint16_t>(std::stoul(line.substr(3), nullptr, 16));
    std::string text;
    std::getline(lines, text);
    const std::string readable = Unescaped(text);
    const std::size_t close = readable.find('"', 1);
    EXPECT_TRUE(readable.rfind('"', 0) == 0 && close != std::string::npos) << text;
    if (close == std::string::npos) continue;
    messages.push_back({id, readable.substr(1, close - 1)});
  }
  return messages;
}

TEST(ManPage, ListsTheMessageTable) {
  const std::vector<ListedMessage> listed = ListedMessages(Page());
  ASSERT_EQ(listed.size(), kMessages.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const MessageEntry& message = kMessages[i];
    EXPECT_EQ(listed[i], (ListedMessage{message.id, std::string(message.text)})) << message.name;
  }
}

}  // namespace
}  // namespace valscope::test
