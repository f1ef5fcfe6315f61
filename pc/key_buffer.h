// The typed-key buffer a host fills from its keyboard and the game takes its
// keys from.
#pragma once

#include "pc/pc.h"

namespace qv::pc {

// The typed-key buffer: 15 keys; keys typed while it is full are dropped.
class KeyBuffer {
 public:
  static constexpr int kCapacity = 15;
  // False when the key was dropped.
  bool push(KeyText key);
  KeyText take();
  int size() const { return count_; }
  void clear() { count_ = 0; }

 private:
  KeyText keys_[kCapacity];
  int head_ = 0;
  int count_ = 0;
};

}  // namespace qv::pc
