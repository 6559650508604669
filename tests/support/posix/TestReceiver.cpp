/*
 * Answers a test's reads from the master side of a pseudo-terminal pair that lives as long as the
 * receiver object.
 */
#include "tests/support/TestReceiver.h"

#include "tests/support/TestPty.h"

struct TTestReceiver::TImpl {
  TTestPty pty;
};

TTestReceiver::TTestReceiver() : impl_(std::make_unique<TImpl>()) {}

// Defined where TImpl is complete, as unique_ptr needs to delete it.
TTestReceiver::~TTestReceiver() = default;

std::string TTestReceiver::Device() const {
  return impl_->pty.Path();
}

std::string TTestReceiver::Read(std::size_t count, std::chrono::milliseconds deadline) {
  return impl_->pty.Read(count, deadline);
}
