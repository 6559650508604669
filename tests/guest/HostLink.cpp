/*
 * Requests leave on stdout and answers return on stdin, one at a time: AskHost prints, flushes and
 * blocks until an acknowledging line comes. The other calls word a request for it and decode the
 * answer, from hex for bytes or from records split at semicolons for chip events. Fact only prints
 * and waits for nothing.
 */
#include "tests/guest/HostLink.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make a byte, so "4633" gives "F3"; an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    // Without the cast a signed char such as 0xE9 would shift to a negative index.
    hex += kDigits[static_cast<unsigned char>(byte) >> 4];
    hex += kDigits[static_cast<unsigned char>(byte) & 15];
  }
  return hex;
}

// False when the console has ended.
bool ReadConsoleLine(std::string& line) {
  line.clear();
  char byte = 0;
  // Reading single bytes leaves whatever follows the newline for the next call.
  while (::read(STDIN_FILENO, &byte, 1) == 1) {
    if (byte == '\n') return true;
    if (byte != '\r') line += byte;
  }
  return false;
}

}  // namespace

void OpenHostLink() {
  termios console{};
  // Standard input that is no terminal is left as it is.
  if (::tcgetattr(STDIN_FILENO, &console) != 0) return;
  ::cfmakeraw(&console);
  console.c_oflag |= OPOST | ONLCR;  // the test's own output stays readable
  ::tcsetattr(STDIN_FILENO, TCSANOW, &console);
}

std::string AskHost(const std::string& request) {
  std::printf("@@REQ %s\n", request.c_str());
  std::fflush(stdout);
  std::string line;
  while (ReadConsoleLine(line)) {
    // Other console lines are skipped. An ended console gives an empty string, just as an empty
    // answer does.
    if (line.rfind("@@ACK ", 0) == 0) return line.substr(6);
  }
  return {};
}

std::string Received(const std::string& line, size_t count, int deadlineMs) {
  return FromHex(
      AskHost("received " + line + " " + std::to_string(count) + " " + std::to_string(deadlineMs)));
}

void ForgetReceived(const std::string& line) {
  AskHost("reset " + line);
}

void SendFromFarEnd(const std::string& line, const std::string& bytes) {
  AskHost("send " + line + " " + ToHex(bytes));
}

std::vector<TChipEvent> ChipEvents() {
  std::vector<TChipEvent> events;
  std::istringstream records(AskHost("chips"));
  std::string record;
  while (std::getline(records, record, ';')) {
    std::istringstream fields(record);
    TChipEvent event;
    fields >> event.us >> event.chip >> event.what >> std::ws;
    std::getline(fields, event.value);
    events.push_back(event);
  }
  return events;
}

std::vector<TChipEvent> Only(const std::vector<TChipEvent>& events, const std::string& chip,
                             const std::string& what) {
  std::vector<TChipEvent> chosen;
  for (const TChipEvent& event : events) {
    if (event.chip == chip && event.what == what) chosen.push_back(event);
  }
  return chosen;
}

void Fact(const std::string& text) {
  std::printf("@@FACT %s\n", text.c_str());
  std::fflush(stdout);
}
