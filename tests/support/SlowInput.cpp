/*
 * A thread fills the pipe while the test reads it: the constructor starts the thread, and the
 * destructor sets Stop, which each wait checks, then joins it.
 */
#include "tests/support/SlowInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

TSlowInput::TSlowInput(std::string path, std::string content, int pieces, std::chrono::milliseconds pause)
    : FifoPath(std::move(path)), Content(std::move(content)), Pieces(pieces), Pause(pause) {
  // A reader that stops early must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  Made = mkfifo(FifoPath.c_str(), 0600) == 0;
  if (Made) Feeder = std::thread([this] { Feed(); });
}

TSlowInput::~TSlowInput() {
  Stop = true;
  if (Feeder.joinable()) Feeder.join();
}

void TSlowInput::Feed() {
  // Without a reader a non-blocking open for writing fails, so it is tried again until one comes
  // or Stop is set.
  int fd = -1;
  while (!Stop && (fd = open(FifoPath.c_str(), O_WRONLY | O_NONBLOCK)) < 0) Wait(std::chrono::milliseconds(5));
  if (fd < 0) return;
  // Blocking again, so that a full pipe makes write wait for the reader.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Rounded up: 10 bytes in 4 pieces go as 3, 3, 3 and 1.
  const std::size_t piece = (Content.size() + Pieces - 1) / Pieces;
  bool failed = false;
  for (std::size_t at = 0; at < Content.size() && !Stop && !failed; at += piece) {
    Wait(Pause);
    const std::size_t size = std::min(piece, Content.size() - at);
    failed = write(fd, Content.data() + at, size) != static_cast<ssize_t>(size);
  }
  Written = !failed && !Stop;
  close(fd);
}

void TSlowInput::Wait(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (!Stop && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
