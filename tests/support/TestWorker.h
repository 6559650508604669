#pragma once

#include <functional>
#include <utility>

#include "platform/Thread.h"

// A worker that runs a callable as its body; it waits for it in its own destructor, as every
// derived thread must.
class TTestWorker : public platform::TThread {
 public:
  explicit TTestWorker(std::function<void(TTestWorker&)> body) : body_(std::move(body)) {}
  ~TTestWorker() override { WaitFor(); }
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(TTestWorker&)> body_;
};
