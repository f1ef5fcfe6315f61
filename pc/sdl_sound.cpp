// The SDL host's speaker: the audio device, and the square wave it plays a
// little behind the note timer at the player's volume, following the device's
// own sample clock.
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "pc/sdl_host.h"

namespace qv::pc {

namespace {

// The device's blocks: 256 samples, 5.3 ms. The device plays the wave 2 ms
// behind the note timer, so that the end of a block stands for a little after
// the moment it is asked for: the two notes the waiting rule lets in reach
// that far, and where they do not, the wave goes on at its tone until the
// game has caught up (pc/speaker_wave.h).
constexpr int kBlockSamples = 256;
constexpr Time kSoundLatency = kTimeUnitsPerSecond * 2 / 1000;
// Only a wave this far off the note timer (a device that stalled) starts over
// at once; smaller drift is taken up by running the note timeline a little
// faster or slower.
constexpr Time kSoundResync = kTimeUnitsPerSecond / 4;
constexpr int kSampleRate = 48000;
// The sound server's buffer for the stream, in ms: what SDL's PulseAudio
// output leaves of it before it writes the next block is what covers its
// thread being late on a busy machine. Measured in docs/performance.md; a
// player's own PULSE_LATENCY_MSEC wins.
constexpr const char* kServerBufferMs = "10";
constexpr std::int16_t kFullAmplitude = 3000;
// How long the race waits at most for the device to start playing (from when
// it was opened), and how often it looks.
constexpr Time kAudioStartLimit = kTimeUnitsPerSecond * 3;
constexpr Time kAudioPoll = kTimeUnitsPerSecond / 1000;

}  // namespace

void SdlHost::audioCallback(void* self, Uint8* stream, int len) {
  auto* host = static_cast<SdlHost*>(self);
  host->sound_->render(reinterpret_cast<std::int16_t*>(stream), len / 2,
                       host->now() - kSoundLatency);
}

void SdlHost::openAudio() {
  // The device is opened with the window and plays silence until the first
  // note, so that the sound server has long started the stream when the race
  // begins (starting one can take over a second).
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reportError(std::string("qvrl2002: no sound: ") + SDL_GetError());
    return;
  }
  openAudioDevice();
}

void SdlHost::awaitAudio() {
  // The race waits for the device to play before its clock starts and its
  // first note is queued, so that every note is heard; a device that never
  // gets going is waited for only so long, and then the race goes on without
  // it.
  audioAwaited_ = true;
  if (!sound_) return;
  const Time until = audioOpened_ + kAudioStartLimit;
  while (!sound_->playing() && now() < until) sleepUntil(std::min(until, now() + kAudioPoll));
}

void SdlHost::openAudioDevice() {
  setenv("PULSE_LATENCY_MSEC", kServerBufferMs, 0);
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBlockSamples;
  want.callback = &SdlHost::audioCallback;
  want.userdata = this;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio_ == 0) {
    reportError(std::string("qvrl2002: no sound: ") + SDL_GetError());
    return;
  }
  const int volume = std::clamp(options_.volume, 0, 100);
  const auto amplitude = static_cast<std::int16_t>(kFullAmplitude * volume / 100);
  sound_ = std::make_unique<SpeakerWave>(have.freq, amplitude, kSoundResync);
  sound_->followDevice(true);
  sound_->knownUntil(now());
  audioOpened_ = now();
  SDL_PauseAudioDevice(audio_, 0);
}

}  // namespace qv::pc
