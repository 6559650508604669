#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The guest's line to the host program that owns the far end of every serial line and watches
// the emulated chips (scripts/lib/guest-host). A request is one console line "@@REQ <words>";
// the answer is the text of the next console line that starts "@@ACK ".

// Puts the console in raw mode, so that the host's answers are neither echoed nor altered.
void OpenHostLink();
std::string AskHost(const std::string& request);

// The bytes the far end of a line (ttyS1, ttyUSB0...) received since the last
// ForgetReceived, once there are count of them or the deadline has passed.
std::string Received(const std::string& line, size_t count, int deadlineMs = 5000);
void ForgetReceived(const std::string& line);
void SendFromFarEnd(const std::string& line, const std::string& bytes);

// What a driver told an emulated chip. chip: "uart" (a 16550) or "ftdi"; what: "line" (value
// "<baud> <parity letter> <data bits> <stop bits>") or "modem" (value "DTR=<0|1> RTS=<0|1>").
struct TChipEvent {
  int64_t us;  // the host's clock
  std::string chip;
  std::string what;
  std::string value;
};
// The chip events since the last call.
std::vector<TChipEvent> ChipEvents();
// The events of one chip and kind, in their order.
std::vector<TChipEvent> Only(const std::vector<TChipEvent>& events, const std::string& chip,
                             const std::string& what);

// A line the host prints after the run, for the report of what the drivers did.
void Fact(const std::string& text);
