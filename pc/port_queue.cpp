// The keyboard data port's queue of set-1 codes.
#include "pc/port_queue.h"

namespace qv::pc {

void PortQueue::push(std::uint8_t code) {
  const std::uint8_t last = count_ == 0 ? port_ : codes_[(head_ + count_ - 1) % kCapacity];
  if (code == last) return;
  // With 32 codes waiting and head_ at 5, head_ moves to 6, and the new code lands in slot (6 +
  // 31) % 32 = 5, just freed.
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  codes_[(head_ + count_) % kCapacity] = code;
  ++count_;
}

std::uint8_t PortQueue::read() {
  if (count_ > 0) {
    port_ = codes_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  return port_;
}

}  // namespace qv::pc
