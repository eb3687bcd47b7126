// The README's code map as the tests read it: its rooms, each with its paths,
// the rooms it stands on and its units. The map is the first code block after
// the heading "## Code map". A line that starts in the first column begins a
// room: its paths (a folder ends with a slash; the shared headers of the run
// time are a room of two files), then "over" and the rooms it stands on (or
// "nothing") up to a colon, then what it holds. A line indented by two
// blanks is a unit of the room above it, its name first. Lines indented
// further go on with the entry above them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace valscope::test {

struct MapRoom {
  std::vector<std::string> paths;  // as the map writes them
  std::vector<std::string> over;   // a path of each room it stands on
  std::vector<std::string> units;  // names in the room's folder, without extension
  bool IsFolder() const { return paths.size() == 1 && paths[0].ends_with('/'); }
};

struct CodeMap {
  std::vector<MapRoom> rooms;
  std::vector<std::string> faults;  // lines that do not read as the format says

  // The room that names the path among its own, if any.
  std::optional<std::size_t> RoomNamed(std::string_view path) const {
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      for (const std::string& own : rooms[i].paths)
        if (own == path) return i;
    }
    return std::nullopt;
  }

  // The room a source file (a path from the top of the tree) is in: the room
  // that names the file itself, else the room of its folder.
  std::optional<std::size_t> RoomOf(std::string_view file) const {
    if (const std::optional<std::size_t> named = RoomNamed(file)) return named;
    const std::size_t slash = file.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return RoomNamed(file.substr(0, slash + 1));
  }

  // The rooms the room stands on, directly or through others; a room that
  // comes back to itself is in its own set (a cycle).
  std::set<std::size_t> Below(std::size_t room) const {
    std::set<std::size_t> below;
    std::vector<std::size_t> open = {room};
    while (!open.empty()) {
      const std::size_t at = open.back();
      open.pop_back();
      for (const std::string& path : rooms[at].over) {
        const std::optional<std::size_t> next = RoomNamed(path);
        if (next && below.insert(*next).second) open.push_back(*next);
      }
    }
    return below;
  }
};

inline std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Reads a room's whole entry (its lines joined): paths, "over", the rooms up
// to the word that ends with a colon.
inline bool ReadRoomEntry(const std::string& entry, MapRoom& room) {
  const std::vector<std::string> words = Words(entry);
  std::size_t at = 0;
  while (at < words.size() && words[at] != "over") room.paths.push_back(words[at++]);
  if (room.paths.empty() || at == words.size()) return false;
  for (++at; at < words.size(); ++at) {
    std::string word = words[at];
    const bool last = word.ends_with(':');
    if (last) word.pop_back();
    if (word != "nothing") room.over.push_back(word);
    if (last) return true;
  }
  return false;
}

inline CodeMap ReadCodeMap(const std::string& readme) {
  CodeMap map;
  const std::size_t heading = readme.find("\n## Code map\n");
  if (heading == std::string::npos) {
    map.faults.emplace_back("no heading \"## Code map\"");
    return map;
  }
  const std::size_t open = readme.find("\n```\n", heading);
  const std::size_t close =
      open == std::string::npos ? std::string::npos : readme.find("\n```\n", open + 1);
  if (close == std::string::npos) {
    map.faults.emplace_back("no code block after the heading");
    return map;
  }
  std::istringstream lines(readme.substr(open + 5, close - open - 4));
  std::string roomEntry;
  bool inRoom = false;  // the last entry is the room's own line
  const auto finishRoom = [&] {
    if (map.rooms.empty() || roomEntry.empty()) return;
    if (!ReadRoomEntry(roomEntry, map.rooms.back()))
      map.faults.push_back("room entry: " + roomEntry);
    roomEntry.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (indent == 0) {
      finishRoom();
      map.rooms.emplace_back();
      roomEntry = line;
      inRoom = true;
    } else if (indent == 2 && !map.rooms.empty()) {
      finishRoom();
      map.rooms.back().units.push_back(Words(line)[0]);
      inRoom = false;
    } else if (indent > 2 && !map.rooms.empty()) {
      if (inRoom) roomEntry += " " + line;
    } else {
      map.faults.push_back("line: " + line);
    }
  }
  finishRoom();
  return map;
}

// The program's source files, as paths from the top of the tree: every
// header and source under the program's folders, and the entry main.cpp.
inline std::vector<std::string> ProgramSources(const std::filesystem::path& top) {
  std::vector<std::string> files = {"main.cpp"};
  for (const char* folder : {"base", "converter", "runtime", "platform"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top / folder)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
        files.push_back(entry.path().lexically_relative(top).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace valscope::test
