// The Debian package's version against the build's: the newest entry of
// debian/changelog names the package and carries the version that CMake's
// project() gives the build, so that neither is raised without the other.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/FileText.h"

namespace valscope::test {
namespace {

TEST(PackageVersion, NewestChangelogEntryIsTheBuildsVersion) {
  const std::string changelog = FileText(std::string(VALSCOPE_SOURCE_DIR) + "/debian/changelog");
  // "valscope (1.2.3) unstable; urgency=medium", or "(1.2.3-4)" with a
  // packaging revision after the version.
  static const std::regex entry(R"(^([a-z0-9.+-]+) \(([^)\s-]+)(-[^)\s]+)?\) )");
  std::smatch newest;
  ASSERT_TRUE(std::regex_search(changelog, newest, entry)) << changelog.substr(0, 80);
  EXPECT_EQ(newest[1], "valscope");
  EXPECT_EQ(newest[2], VALSCOPE_VERSION);
}

}  // namespace
}  // namespace valscope::test
