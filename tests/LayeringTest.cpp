// The layering of the program as the README's code map draws it: every
// `#include "..."` of a source file reaches only the file's own room and the
// rooms it stands on, directly or through others; no room comes back to
// itself; and CMakeLists.txt builds each folder of the map as a library that
// links exactly the rooms the map says it stands on. A header-only include
// that the link cannot see fails here as an upward link would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/CodeMap.h"
#include "tests/support/FileText.h"

namespace valscope {
namespace {

const std::filesystem::path kSource = VALSCOPE_SOURCE_DIR;

using test::CodeMap;
using test::FileText;
using test::MapRoom;

// The quoted includes of a source file, in order.
std::vector<std::string> QuotedIncludes(const std::filesystem::path& file) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::ifstream in(file);
  std::vector<std::string> includes;
  std::smatch match;
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, match, include)) includes.push_back(match[1]);
  return includes;
}

// Whether the map lets the file include the header: the header's room is
// the file's own or one it stands on.
bool MayInclude(const CodeMap& map, const std::string& file, const std::string& header) {
  const std::optional<std::size_t> from = map.RoomOf(file);
  const std::optional<std::size_t> to = map.RoomOf(header);
  if (!from || !to) return false;
  return *from == *to || map.Below(*from).contains(*to);
}

class LayeringTest : public testing::Test {
 protected:
  const CodeMap map_ = test::ReadCodeMap(FileText(kSource / "README.md"));
};

TEST_F(LayeringTest, EveryIncludeReachesItsOwnRoomOrOneBelow) {
  ASSERT_TRUE(map_.faults.empty()) << map_.faults.front();
  for (const std::string& file : test::ProgramSources(kSource)) {
    for (const std::string& header : QuotedIncludes(kSource / file)) {
      EXPECT_TRUE(MayInclude(map_, file, header)) << file << " includes " << header;
    }
  }
}

TEST_F(LayeringTest, NoRoomStandsOnItself) {
  for (std::size_t room = 0; room < map_.rooms.size(); ++room)
    EXPECT_FALSE(map_.Below(room).contains(room)) << map_.rooms[room].paths[0];
}

// The layering as it is meant, on the map: which includes it lets through
// and which it stops. A map that let through more would pass the include
// check above with an upward include in the tree.
TEST_F(LayeringTest, TheMapTellsADownwardIncludeFromAnUpwardOne) {
  struct Case {
    const char* file;
    const char* header;
    bool allowed;
  };
  const Case cases[] = {
      {"runtime/output/ConsoleDevice.h", "runtime/frame/FrameState.h", true},
      {"runtime/frame/ErrorReport.cpp", "runtime/output/ConsoleDevice.h", false},
      {"runtime/frame/ErrorReport.cpp", "runtime/Runtime.h", false},
      {"runtime/arith/StringSpace.h", "runtime/ErrorSink.h", true},
      {"runtime/arith/StringSpace.h", "runtime/frame/FrameState.h", false},
      {"runtime/output/PrintStatement.h", "runtime/input/InputStatement.h", false},
      {"runtime/input/NumberReader.cpp", "runtime/output/PowerOfTen.h", true},
      {"runtime/Types.h", "runtime/Runtime.h", false},
      {"runtime/Initializers.cpp", "runtime/Runtime.h", true},
      {"runtime/frame/Startup.cpp", "runtime/Runtime.h", false},
      {"runtime/frame/Termination.cpp", "runtime/RuntimeCalls.h", false},
      {"converter/ConverterLoop.cpp", "runtime/arith/LongArith.h", true},
      {"runtime/input/LineEditor.h", "platform/terminal/KeyDecoder.h", false},
      {"runtime/frame/ErrorReport.h", "platform/os2/Os2Services.h", true},
      {"platform/os2/Os2Services.h", "runtime/Types.h", false},
      {"platform/terminal/TerminalSession.h", "platform/posix/OutputChannel.h", true},
      {"platform/posix/OutputChannel.h", "platform/terminal/Terminal.h", false},
      {"platform/posix/OutputChannel.h", "platform/linux/LinuxPlatform.h", false},
      {"platform/linux/LinuxPlatform.h", "platform/screen/ScreenModel.h", true},
      {"platform/virtual/VirtualPlatform.h", "platform/linux/LinuxPlatform.h", false},
      {"platform/virtual/VirtualPlatform.h", "platform/terminal/Terminal.h", false},
      {"platform/screen/ScreenModel.h", "platform/terminal/Terminal.h", false},
      {"base/OutputBlock.h", "platform/os2/Os2Services.h", false},
      {"main.cpp", "platform/linux/LinuxPlatform.h", true},
      {"main.cpp", "platform/virtual/VirtualPlatform.h", false},
      {"runtime/Runtime.cpp", "tests/support/FileText.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayInclude(map_, c.file, c.header), c.allowed) << c.file << " -> " << c.header;
}

// The libraries of CMakeLists.txt: each folder room's (valscope_<folder's
// last name>, built from that folder's sources) and the program's
// (valscope, from main.cpp), with the valscope_ libraries each links.
class CMakeLinks {
 public:
  explicit CMakeLinks(const std::string& text) {
    static const std::regex library(R"(valscope_library\((\w+) ([\w/]+)\))");
    for (std::sregex_iterator it(text.begin(), text.end(), library), end; it != end; ++it)
      folders_["valscope_" + (*it)[1].str()] = (*it)[2].str() + "/";
    static const std::regex links(R"(target_link_libraries\((\w+)([^)]*)\))");
    static const std::regex linked(R"(\bvalscope_\w+)");
    for (std::sregex_iterator it(text.begin(), text.end(), links), end; it != end; ++it) {
      const std::string arguments = (*it)[2];
      std::set<std::string>& to = links_[(*it)[1]];
      for (std::sregex_iterator l(arguments.begin(), arguments.end(), linked); l != end; ++l)
        to.insert((*l)[0]);
    }
  }
  std::string FolderOf(const std::string& library) const {
    const auto it = folders_.find(library);
    return it == folders_.end() ? "" : it->second;
  }
  std::set<std::string> LinksOf(const std::string& library) const {
    const auto it = links_.find(library);
    return it == links_.end() ? std::set<std::string>{} : it->second;
  }

 private:
  std::map<std::string, std::string> folders_;
  std::map<std::string, std::set<std::string>> links_;
};

// A folder's library is named after the folder's last name; main.cpp is the
// program; a room of headers alone has no library.
std::optional<std::string> LibraryOf(const MapRoom& room) {
  if (room.paths == std::vector<std::string>{"main.cpp"}) return "valscope";
  if (!room.IsFolder()) return std::nullopt;
  const std::string folder = room.paths[0].substr(0, room.paths[0].size() - 1);
  return "valscope_" + folder.substr(folder.rfind('/') + 1);
}

TEST_F(LayeringTest, CMakeListsLinksEachRoomToTheRoomsItStandsOn) {
  const CMakeLinks cmake(FileText(kSource / "CMakeLists.txt"));
  for (const MapRoom& room : map_.rooms) {
    const std::optional<std::string> library = LibraryOf(room);
    if (!library) continue;
    SCOPED_TRACE(*library);
    if (room.IsFolder() && *library != "valscope_base") {
      EXPECT_EQ(cmake.FolderOf(*library), room.paths[0]);
    }
    std::set<std::string> expected;
    for (const std::string& below : room.over) {
      const std::optional<std::size_t> other = map_.RoomNamed(below);
      ASSERT_TRUE(other) << below;
      if (const std::optional<std::string> linked = LibraryOf(map_.rooms[*other]))
        expected.insert(*linked);
    }
    EXPECT_EQ(cmake.LinksOf(*library), expected);
  }
}

}  // namespace
}  // namespace valscope
