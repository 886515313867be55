#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// A named pipe that a thread fills a piece at a time, with a pause before
// each piece: an input that takes its time, for what only a long run shows.
// Once the reader has gone, the rest is not written. Not on Windows.
class TSlowInput {
public:
  TSlowInput(std::string path, std::string content, int pieces, std::chrono::milliseconds pause);
  ~TSlowInput();
  TSlowInput(const TSlowInput&) = delete;
  TSlowInput& operator=(const TSlowInput&) = delete;

  bool Made = false;
  const std::string& Path() const { return FifoPath; }
  bool AllWritten() const { return Written; }

private:
  void Feed();
  void Wait(std::chrono::milliseconds time);

  std::string FifoPath;
  std::string Content;
  int Pieces;
  std::chrono::milliseconds Pause;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Written{false};
  std::thread Feeder;
};
