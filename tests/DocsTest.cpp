// The README and the documents in docs/ against the source tree: every file
// and folder they name in backticks is there, and the README's code map
// names every room and unit that is there, and only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "tests/support/CodeMap.h"
#include "tests/support/FileText.h"

namespace valscope {
namespace {

const std::filesystem::path kSource = VALSCOPE_SOURCE_DIR;

using test::CodeMap;
using test::FileText;
using test::MapRoom;

// The names in backticks, or at the start of a code map row, that look like
// paths of the tree: a folder of its own followed by a slash.
std::set<std::string> NamedPaths(const std::string& text) {
  static const std::regex path(
      R"((?:^|[`\s])((?:base|converter|runtime|platform|tests|bench|docs)/[A-Za-z0-9_./<>-]*))");
  std::set<std::string> paths;
  for (std::sregex_iterator it(text.begin(), text.end(), path), end; it != end; ++it) {
    std::string name = (*it)[1];
    while (!name.empty() && (name.back() == '.' || name.back() == ')' || name.back() == ':'))
      name.pop_back();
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

class CodeMapTest : public testing::Test {
 protected:
  const CodeMap map_ = test::ReadCodeMap(FileText(kSource / "README.md"));
};

TEST_F(CodeMapTest, ReadsAsItsFormat) {
  EXPECT_TRUE(map_.faults.empty()) << map_.faults.front();
  EXPECT_GT(map_.rooms.size(), 10U);
}

// Each room's paths, each of its units and each room it stands on.
TEST_F(CodeMapTest, EveryRoomAndUnitItNamesIsInTheTree) {
  std::set<std::string> seen;
  for (const MapRoom& room : map_.rooms) {
    for (const std::string& path : room.paths) {
      EXPECT_TRUE(std::filesystem::exists(kSource / path)) << path;
      EXPECT_TRUE(seen.insert(path).second) << path << " is named by two rooms";
    }
    EXPECT_TRUE(room.IsFolder() || room.units.empty()) << room.paths[0] << " has units";
    for (const std::string& unit : room.units) {
      const std::filesystem::path stem = kSource / (room.paths[0] + unit);
      EXPECT_TRUE(std::filesystem::exists(stem.string() + ".h") ||
                  std::filesystem::exists(stem.string() + ".cpp"))
          << room.paths[0] << unit;
    }
    for (const std::string& below : room.over)
      EXPECT_TRUE(map_.RoomNamed(below)) << room.paths[0] << " stands on " << below;
  }
}

// A source file is placed when a room names it, or its room names its unit.
TEST_F(CodeMapTest, PlacesEverySourceFileOfTheProgram) {
  for (const std::string& file : test::ProgramSources(kSource)) {
    const std::optional<std::size_t> room = map_.RoomOf(file);
    ASSERT_TRUE(room) << file << " is in no room of the map";
    const MapRoom& r = map_.rooms[*room];
    if (std::find(r.paths.begin(), r.paths.end(), file) != r.paths.end()) continue;
    const std::string unit = std::filesystem::path(file).stem().string();
    EXPECT_TRUE(std::find(r.units.begin(), r.units.end(), unit) != r.units.end())
        << file << ": the map's " << r.paths[0] << " has no unit " << unit;
  }
}

// The map's own reading, on a map of two rooms: a unit line belongs to the
// room above it, a continued room line goes on with the room.
TEST(CodeMapFormat, ReadsRoomsUnitsAndWhatTheyStandOn) {
  const CodeMap map = test::ReadCodeMap(
      "text\n## Code map\n\n```\n"
      "top/     over low/ a/b.h\n"
      "         c/d.h: the top\n"
      "  Unit   a unit\n"
      "         and more\n"
      "low/ a/b.h c/d.h\n"
      "         over nothing: below\n"
      "```\n");
  ASSERT_TRUE(map.faults.empty()) << map.faults.front();
  ASSERT_EQ(map.rooms.size(), 2U);
  EXPECT_EQ(map.rooms[0].paths, std::vector<std::string>{"top/"});
  EXPECT_EQ(map.rooms[0].over, (std::vector<std::string>{"low/", "a/b.h", "c/d.h"}));
  EXPECT_EQ(map.rooms[0].units, std::vector<std::string>{"Unit"});
  EXPECT_EQ(map.rooms[1].paths, (std::vector<std::string>{"low/", "a/b.h", "c/d.h"}));
  EXPECT_TRUE(map.rooms[1].over.empty());
  EXPECT_EQ(map.RoomOf("top/Unit.cpp"), 0U);
  EXPECT_EQ(map.RoomOf("c/d.h"), 1U);
  EXPECT_EQ(map.RoomOf("c/e.h"), std::nullopt);
  EXPECT_EQ(map.Below(0), (std::set<std::size_t>{1}));
}

TEST(CodeMapFormat, ARoomLineWithoutWhatItStandsOnIsAFault) {
  for (const char* line : {"top/  the top, no over", "top/  over low/ and no colon", "over x:"}) {
    SCOPED_TRACE(line);
    const CodeMap map = test::ReadCodeMap(std::string("## x\n## Code map\n```\n") + line +
                                          "\nlow/  over nothing: below\n```\n");
    EXPECT_EQ(map.faults.size(), 1U);
  }
}

}  // namespace
}  // namespace valscope
