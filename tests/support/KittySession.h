// Drives a real kitty: an X server of its own (Xvfb), one kitty window of a
// given size running an interactive shell, keys typed with xdotool (so that
// kitty encodes them as it does a user's), and the terminal's whole history
// read with kitty's remote control. The remote-control commands are written
// to kitty's socket directly, as `kitty @ --to unix:SOCKET` writes them: the
// kitty command itself takes a good part of a second to start, too long to
// poll with.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/XtermSession.h"

namespace valscope::test {

inline bool HaveKitty() {
  return HaveCommand("kitty") && HaveCommand("Xvfb") && HaveCommand("xdotool");
}

class KittySession final : public XTerminalWindow {
 public:
  // The shell starts in dir; kitty's remote-control socket is there too
  // (one left by an earlier session there is removed first, so that kitty
  // can listen on it). The scrollback keeps savedLines rows.
  KittySession(int columns, int rows, const std::string& dir, int savedLines = 2000)
      : XTerminalWindow(dir), socket_(dir + "/kitty.socket") {
    ::unlink(socket_.c_str());
    if (!problem_.empty()) return;
    Attach(SpawnCommand(
        "cd " + Quote(dir) + " && exec env " + x_.Env() +
        " LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o allow_remote_control=yes" +
        " --listen-on unix:" + socket_ + " -o remember_window_size=no" +
        " -o initial_window_width=" + std::to_string(columns) + "c" +
        " -o initial_window_height=" + std::to_string(rows) + "c" +
        " -o shell_integration=disabled -o scrollback_lines=" + std::to_string(savedLines) +
        " -o window_padding_width=0 -o placement_strategy=top-left" + " env 'PS1=$ ' sh -i"));
  }
  // The OS window's new size in cells; it returns once the shell's device
  // has the size.
  bool Resize(int columns, int rows) {
    Remote("resize-os-window", "{\"match\": null, \"action\": \"resize\", \"unit\": \"cells\", " +
                                   std::string("\"width\": ") + std::to_string(columns) +
                                   ", \"height\": " + std::to_string(rows) +
                                   ", \"self\": false, \"incremental\": false}");
    return WaitForSize(columns, rows);
  }

  // Scrollback and screen, a line a row without trailing blanks; the
  // screen's empty rows at the end left out.
  std::vector<std::string> History() override {
    return TextLines(Remote("get-text", "{\"match\": null, \"extent\": \"all\"}"));
  }

 private:
  // A command and its payload (JSON) sent on the socket; the reply's data,
  // or an empty string when there is no reply.
  std::string Remote(const std::string& command, const std::string& payload) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const std::string message = "\x1bP@kitty-cmd{\"cmd\": \"" + command +
                                  "\", \"version\": [0, 26, 0], \"no_response\": false, " +
                                  "\"payload\": " + payload + "}\x1b\\";
      if (::write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size())) {
        pollfd ready{fd, POLLIN, 0};
        char buffer[65536];
        while (reply.find("\x1b\\") == std::string::npos && ::poll(&ready, 1, 5000) > 0) {
          const ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n <= 0) break;
          reply.append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    ::close(fd);
    return ReplyData(reply);
  }

  // The string "data" of a reply {"ok": true, "data": "..."}, unescaped.
  static std::string ReplyData(const std::string& reply) {
    const std::string key = "\"data\": \"";
    std::size_t at = reply.find(key);
    if (at == std::string::npos) return {};
    std::string data;
    for (at += key.size(); at < reply.size() && reply[at] != '"'; ++at) {
      if (reply[at] != '\\' || at + 1 >= reply.size()) {
        data += reply[at];
        continue;
      }
      const char escaped = reply[++at];
      switch (escaped) {
        case 'n':
          data += '\n';
          break;
        case 't':
          data += '\t';
          break;
        case 'r':
          data += '\r';
          break;
        case 'u': {
          // Text beyond ASCII is not compared; it stands as one character.
          const long code = std::strtol(reply.substr(at + 1, 4).c_str(), nullptr, 16);
          data += code < 0x80 ? static_cast<char>(code) : '?';
          at += 4;
          break;
        }
        default:
          data += escaped;
      }
    }
    return data;
  }

  std::string socket_;
};

}  // namespace valscope::test
