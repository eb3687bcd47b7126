// The README and the documents in docs/ against the source tree: every file
// and folder they name in backticks is there, and the README's code map
// names every folder of the platform and the run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/FileText.h"

namespace valscope {
namespace {

const std::filesystem::path kSource = VALSCOPE_SOURCE_DIR;

using test::FileText;

// The names in backticks, or at the start of a code map row, that look like
// paths of the tree: a folder of its own followed by a slash.
std::set<std::string> NamedPaths(const std::string& text) {
  static const std::regex path(
      R"((?:^|[`\s])((?:base|converter|runtime|platform|tests|bench|docs)/[A-Za-z0-9_./<>-]*))");
  std::set<std::string> paths;
  for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
    std::string name = (*it)[1];
    while (!name.empty() && (name.back() == '.' || name.back() == ')')) name.pop_back();
    if (name.find('<') == std::string::npos) paths.insert(name);
  }
  return paths;
}

TEST(Docs, EveryPathTheyNameIsInTheTree) {
  for (const char* document : {"README.md", "docs/linux.md", "docs/performance.md"}) {
    SCOPED_TRACE(document);
    const std::string text = FileText(kSource / document);
    ASSERT_FALSE(text.empty());
    for (const std::string& name : NamedPaths(text)) {
      EXPECT_TRUE(std::filesystem::exists(kSource / name)) << name;
    }
  }
}

TEST(Docs, TheCodeMapNamesEveryFolderOfThePlatformAndTheRunTime) {
  const std::string readme = FileText(kSource / "README.md");
  for (const char* parent : {"platform", "runtime"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kSource / parent)) {
      if (!entry.is_directory()) continue;
      const std::string folder = entry.path().filename().string() + "/";
      EXPECT_NE(readme.find(folder), std::string::npos) << parent << "/" << folder;
    }
  }
}

}  // namespace
}  // namespace valscope
