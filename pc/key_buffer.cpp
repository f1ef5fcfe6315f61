// The typed-key buffer: a ring of 15 keys.
#include "pc/key_buffer.h"

namespace qv::pc {

bool KeyBuffer::push(KeyText key) {
  if (key.empty() || count_ == kCapacity) return false;
  keys_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

KeyText KeyBuffer::take() {
  if (count_ == 0) return {};
  const KeyText key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

}  // namespace qv::pc
