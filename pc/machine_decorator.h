// A machine put in front of another: every call is passed on, and so are the
// screen and the working folder this machine is given (at first the working
// folder of the one behind). The replay's recorder and player are made of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "pc/pc.h"

namespace qv::pc {

class MachineDecorator : public Machine {
 public:
  explicit MachineDecorator(Machine& inner) : inner_(inner) {
    Machine::setWorkingFolder(inner.workingFolder());
  }

  void attachScreen(Screen screen) override {
    Machine::attachScreen(screen);
    inner_.attachScreen(screen);
  }
  void setWorkingFolder(std::filesystem::path folder) override {
    inner_.setWorkingFolder(folder);
    Machine::setWorkingFolder(std::move(folder));
  }

  KeyText takeKey() override { return in().takeKey(); }
  std::uint8_t readKeyboardPort() override { return in().readKeyboardPort(); }
  void waitRetrace() override { in().waitRetrace(); }
  void note(int frequencyHz, double durationTicks) override {
    in().note(frequencyHz, durationTicks);
  }
  void armClock() override { in().armClock(); }
  void disarmClock() override { in().disarmClock(); }
  int takeClockEvents() override { return in().takeClockEvents(); }
  void present() override { in().present(); }
  void paceFrame() override { in().paceFrame(); }
  std::FILE* openFile(std::string_view dosPath, const char* mode) override {
    return in().openFile(dosPath, mode);
  }
  void printLine(std::string_view line) override { in().printLine(line); }
  void reportError(std::string_view line) override { in().reportError(line); }

  // The machine behind this one.
  Machine& in() { return inner_; }

 private:
  Machine& inner_;
};

}  // namespace qv::pc
