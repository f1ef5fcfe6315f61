// qv_web_reference DATA_FOLDER STEP...: the race the browser test scripts, run
// on the virtual host; prints its digests as the page publishes them.
// A STEP is FRAME:CODE:KEY:down or FRAME:CODE:KEY:up (a KeyboardEvent's code
// and key): at the end of that race frame the key goes down or up, as the page
// gets it from the browser. The race starts at the race set-up (skip intro).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "game/flow.h"
#include "game/session.h"
#include "kit/kit.h"
#include "pc/virtual_host.h"
#include "pc/web_keys.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: qv_web_reference DATA_FOLDER FRAME:CODE:KEY:down|up...\n", stderr);
    return 2;
  }
  qv::pc::VirtualHost host;
  host.setRecording(false);
  host.setWorkingFolder(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    const std::size_t a = step.find(':');
    const std::size_t b = step.find(':', a + 1);
    const std::size_t c = step.rfind(':');
    const auto key = a != std::string::npos && b != std::string::npos && c > b
                         ? qv::pc::keyOfCode(std::string_view(step).substr(a + 1, b - a - 1))
                         : std::nullopt;
    const std::string_view how = std::string_view(step).substr(c + 1);
    if (!key || (how != "down" && how != "up")) {
      std::fprintf(stderr, "qv_web_reference: bad step %s\n", step.c_str());
      return 2;
    }
    // The key taken out of its optional once: GCC's optimiser cannot follow
    // the check above through the chained calls and warns of an unset value.
    const qv::pc::Key stepKey = *key;
    const std::int64_t frame = std::strtoll(step.c_str(), nullptr, 10);
    if (how == "down") {
      const std::string_view text = std::string_view(step).substr(b + 1, c - b - 1);
      host.script()
          .atFrame(frame)
          .portCode(qv::pc::makeCode(stepKey))
          .typed(qv::pc::typedByKey(stepKey, text, false));
    } else {
      host.script().atFrame(frame).portCode(qv::pc::breakCode(stepKey));
    }
  }
  qv::game::GameOptions options;
  options.skipIntro = true;
  qv::kit::Kit kit;
  const auto race = std::make_unique<qv::game::Race>();
  const int status = qv::game::runRecordedGame(kit, host, *race, options, {}, "reference", false);
  std::printf("{\"frames\": \"%016" PRIx64 "\", \"notes\": \"%016" PRIx64 "\", \"shown\": %" PRId64
              ", \"played\": %" PRId64 ", \"frame\": %" PRId64 ", \"status\": %d}\n",
              host.framesDigest(), host.notesDigest(), host.framesShown(), host.notesPlayed(),
              host.raceFrames(), status);
  return 0;
}
