// A machine with nothing behind it: no keys, no clock, no screen, no sound,
// no terminal; only files by DOS path, from its working folder. For running
// a race's logic alone and for tests of the machine's own parts.
#pragma once

#include "pc/pc.h"

namespace qv::pc {

class SilentMachine : public Machine {
 public:
  KeyText takeKey() override { return {}; }
  std::uint8_t readKeyboardPort() override { return 0; }
  void waitRetrace() override {}
  void note(int, double) override {}
  void armClock() override {}
  void disarmClock() override {}
  int takeClockEvents() override { return 0; }
  void present() override {}
  void paceFrame() override {}
  void printLine(std::string_view) override {}
  void reportError(std::string_view) override {}
};

}  // namespace qv::pc
