// The receiver simulator: a stand-in for the radio receiver on a pseudo-terminal. It offers
// the terminal's device path (printed, or linked where asked), prints every channel command
// it receives and the line settings whenever they change, and runs until SIGINT or SIGTERM.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/station/FirstBank.h"
#include "platform/IniFile.h"

namespace {

// A first-bank channel's frequency as the panel labels its button: the caption after "- ".
std::string FirstBankFrequency(int digit) {
  const std::string caption = kFirstBankCaptions[static_cast<std::size_t>(digit)];
  return caption.substr(caption.find("- ") + 2);
}

struct TOptions {
  std::string link;    // a path to link to the device, or empty
  std::string labels;  // a channel-label file for the second bank, or empty
};

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::optional<TOptions> ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--link" || arg == "--labels") && i + 1 < argc) {
      (arg == "--link" ? options.link : options.labels) = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

unsigned SpeedOf(const termios& line) {
  static constexpr struct {
    speed_t speed;
    unsigned baud;
  } kSpeeds[] = {{B110, 110},     {B300, 300},     {B600, 600},      {B1200, 1200},
                 {B2400, 2400},   {B4800, 4800},   {B9600, 9600},    {B19200, 19200},
                 {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
  for (const auto& entry : kSpeeds) {
    if (entry.speed == cfgetospeed(&line)) return entry.baud;
  }
  return 0;
}

// "1200 8N1": speed, data bits, parity letter, stop bits.
std::string LineText(const termios& line) {
  const tcflag_t c = line.c_cflag;
  const int dataBits = (c & CSIZE) == CS5 ? 5 : (c & CSIZE) == CS6 ? 6 : (c & CSIZE) == CS7 ? 7 : 8;
  char parity = 'N';
  if ((c & PARENB) != 0) {
    if ((c & CMSPAR) != 0) {
      parity = (c & PARODD) != 0 ? 'M' : 'S';
    } else {
      parity = (c & PARODD) != 0 ? 'O' : 'E';
    }
  }
  return std::to_string(SpeedOf(line)) + " " + std::to_string(dataBits) + parity +
         ((c & CSTOPB) != 0 ? "2" : "1");
}

class TReceiver {
 public:
  explicit TReceiver(const TOptions& options) : options_(options) {}

  // A command is a bank letter and a digit, with no line end.
  void Take(const char* bytes, size_t count) {
    pending_.append(bytes, count);
    while (pending_.size() >= 2 || (!pending_.empty() && !IsBank(pending_[0]))) {
      if (IsBank(pending_[0]) && pending_[1] >= '0' && pending_[1] <= '9') {
        Say(Describe(pending_[0], pending_[1] - '0'));
        pending_.erase(0, 2);
      } else {
        char text[16];
        std::snprintf(text, sizeof text, "?? 0x%02X", static_cast<unsigned char>(pending_[0]));
        Say(text);
        pending_.erase(0, 1);
      }
    }
  }

 private:
  static bool IsBank(char c) { return c == 'F' || c == 'M'; }

  std::string Describe(char bank, int digit) const {
    const std::string command = std::string(1, bank) + static_cast<char>('0' + digit);
    if (bank == 'F') return command + "  " + FirstBankFrequency(digit);
    if (options_.labels.empty()) return command;
    const std::string label = platform::TIniFile(options_.labels)
                                  .ReadString("frekvence", "m" + std::to_string(digit), "");
    return label.empty() ? command : command + "  " + label + " MHz";
  }

  const TOptions& options_;
  std::string pending_;
};

// Blocks SIGINT and SIGTERM and answers a descriptor that becomes readable when one arrives.
int StopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  return signalfd(-1, &stops, SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TOptions> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--link PATH] [--labels CHANNEL-LABEL-FILE]\n", argv[0]);
    return 2;
  }
  const int stop = StopSignals();
  int master = -1;
  int slave = -1;  // kept open, so the terminal outlives every close and reopen of the panel
  char path[256] = {};
  termios line{};
  cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  cfsetspeed(&line, B1200);
  if (stop < 0 || openpty(&master, &slave, path, &line, nullptr) != 0) {
    std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  termios raw{};
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);

  if (options->link.empty()) {
    Say(std::string("receiver on ") + path);
  } else {
    std::error_code error;
    // A link left by an earlier run is replaced; anything else at that path is not ours.
    if (std::filesystem::is_symlink(options->link, error)) {
      std::filesystem::remove(options->link, error);
    }
    std::filesystem::create_symlink(path, options->link, error);
    if (error) {
      std::fprintf(stderr, "cannot link %s: %s\n", options->link.c_str(), error.message().c_str());
      return 1;
    }
    Say("receiver on " + options->link + " (" + path + ")");
  }

  TReceiver receiver(*options);
  std::string settings;
  for (;;) {
    pollfd fds[2] = {{stop, POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if ((fds[0].revents & POLLIN) != 0) break;
    if ((fds[1].revents & POLLIN) == 0) continue;
    char bytes[256];
    const ssize_t count = read(master, bytes, sizeof bytes);
    if (count <= 0) continue;
    termios now{};
    tcgetattr(slave, &now);
    if (LineText(now) != settings) {
      settings = LineText(now);
      Say(settings);
    }
    receiver.Take(bytes, static_cast<size_t>(count));
  }
  if (!options->link.empty() && std::filesystem::is_symlink(options->link)) {
    std::filesystem::remove(options->link);
  }
  Say("receiver stopped");
  return 0;
}
