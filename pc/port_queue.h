// The keyboard data port behind a host's keyboard: the set-1 codes its keys
// sent, waiting in arrival order. Each read of the port takes the next, so a
// key released within one race frame is still seen released; with none
// waiting the port keeps the last code, as the PC's does.
#pragma once

#include <array>
#include <cstdint>

namespace qv::pc {

class PortQueue {
 public:
  static constexpr int kCapacity = 32;
  // Adds a code. One equal to the code a read would end on adds nothing (held
  // keys repeat their make code); when the queue is full the oldest goes,
  // which leaves every key's last code in it.
  void push(std::uint8_t code);
  // The port's value: the next code waiting, else the last one read.
  std::uint8_t read();
  int waiting() const { return count_; }

 private:
  std::array<std::uint8_t, kCapacity> codes_{};
  int head_ = 0;
  int count_ = 0;
  std::uint8_t port_ = 0;
};

}  // namespace qv::pc
