// The SDL host's speaker: the audio device, and the square wave it plays a
// little behind the note timer at the player's volume, following the device's
// own sample clock.
#include <algorithm>
#include <string>

#include "pc/sdl_host.h"

namespace qv::pc {

namespace {

// The device plays the wave this far behind the note timer: enough for one
// device block, so that a note queued on a silent speaker is not cut short.
constexpr Time kSoundLatency = kTimeUnitsPerSecond * 15 / 1000;
// Only a wave this far off the note timer (a device that stalled) starts over
// at once; smaller drift is taken up by running the note timeline a little
// faster or slower.
constexpr Time kSoundResync = kTimeUnitsPerSecond / 4;
constexpr int kSampleRate = 48000;
constexpr int kBlockSamples = 512;
constexpr std::int16_t kFullAmplitude = 3000;

}  // namespace

void SdlHost::audioCallback(void* self, Uint8* stream, int len) {
  auto* host = static_cast<SdlHost*>(self);
  host->sound_->render(reinterpret_cast<std::int16_t*>(stream), len / 2,
                       host->now() - kSoundLatency);
}

void SdlHost::openAudio() {
  // The audio system is started now, so that a missing one is said at once;
  // the device is opened for the first note, so that the silent screens
  // before the race keep no audio thread busy.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reportError(std::string("qvrl2002: no sound: ") + SDL_GetError());
    audioTried_ = true;
  }
}

void SdlHost::openAudioDevice() {
  audioTried_ = true;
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
  SDL_PauseAudioDevice(audio_, 0);
}

}  // namespace qv::pc
