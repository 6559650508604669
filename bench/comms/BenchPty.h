/*
 * Opens a pseudo-terminal and writes a settings file that maps COM1 to its slave. The constructor
 * also points XDG_CONFIG_HOME at the new folder for the whole process, so it has to run before the
 * port's settings are read. The destructor closes both ends and removes the folder.
 */
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A pseudo-terminal whose slave the port opens as COM1, through a settings file in a fresh
// configuration folder; the master is the receiver's end.
class TBenchLine {
 public:
  TBenchLine() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    // Raw mode passes bytes on unchanged and without echo. The master is made non-blocking, so a
    // read with nothing waiting returns at once.
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/orvento-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    std::filesystem::create_directories(root_ + "/Orvento");
    std::ofstream(root_ + "/Orvento/Orvento.conf") << "[Ports]\nCOM1=" << name << "\n";
  }
  ~TBenchLine() {
    CloseMaster();
    ::close(slave_);
    std::filesystem::remove_all(root_);
  }
  // A copy would close the same descriptors and remove the same folder a second time.
  TBenchLine(const TBenchLine&) = delete;
  TBenchLine& operator=(const TBenchLine&) = delete;

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  // Ends the receiver's side early when a caller wants that; the -1 makes a later call, such as
  // the destructor's, do nothing.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string root_;
};
