// The SDL host's window and picture: opening the window (fullscreen when
// asked), showing layer 0 with its palette in one of the three scale modes,
// the fullscreen toggle and the screenshots (the 2002 BMP, or a PNG).
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "kit/kit.h"
#include "pc/sdl_host.h"
#include "picture/layer.h"

namespace qv::pc {

namespace {

// Shown at most once a display frame (70 Hz, as often as the VGA scanned its
// picture out); a frame held back is shown by the next call.
constexpr Time kMinShowInterval = kFrameTime;
constexpr const char* kSoftwareDrawThreads = "4";

}  // namespace

void SdlHost::openWindow() {
  // A comfortable size: 960 x 720 where the desktop has room, else the
  // largest 4:3 size that leaves room for the window's frame.
  int w = 960;
  int h = 720;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const int roomW = usable.w - 40;
    const int roomH = usable.h - 80;
    if (w > roomW || h > roomH) {
      h = std::max(240, std::min(roomH, roomW * 3 / 4)) / 3 * 3;
      w = h * 4 / 3;
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Where OpenGL is Mesa's software rasterizer, it draws each picture on as
  // many threads as there are cores, and for that moment takes every core
  // from the sound; four keep up with every picture, at less CPU in all
  // (measured in docs/performance.md). A player's own LP_NUM_THREADS wins;
  // other drivers do not read it.
  setenv("LP_NUM_THREADS", kSoftwareDrawThreads, 0);
  window_ =
      SDL_CreateWindow("Quarvel 2002", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kLayerWidth, kLayerHeight);
  }
  if (texture_ == nullptr) {
    const std::string error = SDL_GetError();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("SDL window: " + error);
  }
  // Smaller than the 4:3 picture at its own size the window shows nothing
  // one could race by.
  SDL_SetWindowMinimumSize(window_, kLayerWidth, kLayerWidth * 3 / 4);
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_StartTextInput();
}

void SdlHost::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needRedraw(false);
}

bool SdlHost::screenChanged() const {
  const Screen& s = screen();
  if (s.pixels == nullptr || s.palette == nullptr) return false;
  return std::memcmp(shown_.data(), s.pixels, kLayerSize) != 0 ||
         std::memcmp(shown_.data() + kLayerSize, s.palette, kPaletteBytes) != 0;
}

void SdlHost::upload(const std::uint8_t* picture) {
  const std::uint8_t* palette = picture + kLayerSize;
  Uint32 colours[kPaletteEntries];
  for (int i = 0; i < kPaletteEntries; ++i) {
    colours[i] = 0xFF000000u | (Uint32{kit::widenComponent(palette[3 * i])} << 16) |
                 (Uint32{kit::widenComponent(palette[3 * i + 1])} << 8) |
                 kit::widenComponent(palette[3 * i + 2]);
  }
  void* data = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &data, &pitch) == 0) {
    for (int y = 0; y < kLayerHeight; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(data) + y * pitch);
      const std::uint8_t* src = picture + y * kLayerWidth;
      for (int x = 0; x < kLayerWidth; ++x) row[x] = colours[src[x]];
    }
    SDL_UnlockTexture(texture_);
  }
}

void SdlHost::show(bool force) {
  const Screen& s = screen();
  // A picture already due is not compared again.
  if (!pending_ && screenChanged()) pending_ = true;
  if (!pending_ && !redraw_) return;
  const Time t = now();
  if (!force && t - lastShow_ < kMinShowInterval) return;
  if (pending_ && s.pixels != nullptr && s.palette != nullptr) {
    std::memcpy(shown_.data(), s.pixels, kLayerSize);
    std::memcpy(shown_.data() + kLayerSize, s.palette, kPaletteBytes);
    upload(shown_.data());
  }
  pending_ = false;
  redraw_ = false;
  lastShow_ = t;
  render();
  // What a show costs, remembered high and forgotten slowly.
  const Time cost = now() - t;
  showCost_ = std::max(cost, showCost_ - showCost_ / 8);
}

bool SdlHost::handOver() {
  if (!screenChanged()) return false;
  const Screen& s = screen();
  std::memcpy(shown_.data(), s.pixels, kLayerSize);
  std::memcpy(shown_.data() + kLayerSize, s.palette, kPaletteBytes);
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(pictureMutex_);
    std::memcpy(handed_.data(), shown_.data(), handed_.size());
    wake = !handedNew_;
    handedNew_ = true;
  }
  // One wake-up for the pictures the window's side has not taken yet.
  if (wake) wakeWindow();
  return true;
}

void SdlHost::wakeWindow() {
  SDL_Event e{};
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

void SdlHost::showHandedOver() {
  const Time t = now();
  bool fresh = false;
  {
    const std::lock_guard<std::mutex> lock(pictureMutex_);
    if (handedNew_ && t - lastDisplay_ >= kMinShowInterval) {
      std::memcpy(displayed_.data(), handed_.data(), displayed_.size());
      handedNew_ = false;
      fresh = true;
    }
  }
  if (!fresh && !windowRedraw_) return;
  if (fresh || (windowUpload_ && displayedAny_)) upload(displayed_.data());
  displayedAny_ = displayedAny_ || fresh;
  windowRedraw_ = false;
  windowUpload_ = false;
  lastDisplay_ = t;
  render();
}

const std::uint8_t* SdlHost::shotPicture(std::vector<std::uint8_t>& copy) const {
  if (threaded_) return displayedAny_ ? displayed_.data() : nullptr;
  const Screen& s = screen();
  if (s.pixels == nullptr || s.palette == nullptr) return nullptr;
  copy.resize(kLayerSize + kPaletteBytes);
  std::memcpy(copy.data(), s.pixels, kLayerSize);
  std::memcpy(copy.data() + kLayerSize, s.palette, kPaletteBytes);
  return copy.data();
}

void SdlHost::showSoon() {
  // While waits pace the loop (the race, the sound on or off), a picture is
  // shown in the next wait, so that drawing the window never holds up a note
  // or a frame; else now.
  const Time t = now();
  if (t - lastSleep_ >= 2 * kRaceFrameTime) show(false);
}

SdlHost::Layout SdlHost::layoutFor(int w, int h, ScaleMode mode) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  SDL_Rect box{0, 0, w, h};
  if (mode == ScaleMode::Integer) {
    // Whole multiples of the 4:3 picture, 320 x 240 at the least.
    constexpr int kShownHeight = kLayerWidth * 3 / 4;
    const int k = std::max(1, std::min(w / kLayerWidth, h / kShownHeight));
    box.w = kLayerWidth * k;
    box.h = kShownHeight * k;
  } else if (mode == ScaleMode::Sharp) {
    if (static_cast<long>(box.w) * 3 > static_cast<long>(box.h) * 4) {
      box.w = std::max(1, box.h * 4 / 3);
    } else {
      box.h = std::max(1, box.w * 3 / 4);
    }
  }
  box.x = (w - box.w) / 2;
  box.y = (h - box.h) / 2;
  // Sharp enlargement by a whole factor, then smoothly to the box.
  return {box, std::max(1, std::min(box.w / kLayerWidth, box.h / kLayerHeight))};
}

void SdlHost::render() {
  draws_.fetch_add(1, std::memory_order_relaxed);
  int outW = 0;
  int outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (outW > 0 && outH > 0) {
    const Layout layout = layoutFor(outW, outH, options_.scale);
    const SDL_Rect box = layout.box;
    const int k = layout.scale;
    if (k != scale_ || scaled_ == nullptr) {
      if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  kLayerWidth * k, kLayerHeight * k);
      if (scaled_ != nullptr) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
      scale_ = k;
    }
    if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &box);
    } else {
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, texture_, nullptr, &box);
    }
  }
  SDL_RenderPresent(renderer_);
}

namespace {

// The screen as a PNG file's bytes (24-bit colour); empty when it fails.
std::vector<std::uint8_t> encodePng(const std::uint8_t* pixels, const std::uint8_t* palette) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kLayerWidth) * kLayerHeight * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kLayerWidth) * kLayerHeight; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      rgb[3 * i + c] = kit::widenComponent(palette[3 * pixels[i] + c]);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kLayerWidth;
  image.height = kLayerHeight;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  png.resize(size);
  return png;
}

}  // namespace

std::filesystem::path SdlHost::saveScreenshot() {
  std::vector<std::uint8_t> copy;
  const std::uint8_t* shot = shotPicture(copy);
  if (shot == nullptr) return {};
  std::vector<std::uint8_t> picture;
  if (options_.shotFormat == ShotFormat::Png) {
    picture = encodePng(shot, shot + kLayerSize);
  } else {
    kit::Palette palette;
    std::memcpy(palette.data(), shot + kLayerSize, palette.size());
    picture = kit::encodeBmp(shot, kLayerWidth, kLayerHeight, palette);
  }
  if (picture.empty()) return {};
  const auto failed = [this](const std::filesystem::path& path, int error) {
    reportError("qvrl2002: screenshot " + path.string() + " not saved: " + std::strerror(error));
    return std::filesystem::path{};
  };
  const std::filesystem::path folder =
      options_.shotFolder.empty() ? workingFolder() : options_.shotFolder;
  const std::string_view extension =
      kShotFormatNames[static_cast<std::size_t>(options_.shotFormat)];
  std::error_code ec;
  if (!options_.shotFolder.empty() && !std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed(folder, ec.value());
  }
  for (int n = 1; n <= 9999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "shot%04d.%s", n, extension.data());
    const std::filesystem::path path = folder / name;
    if (std::filesystem::exists(path, ec)) continue;
    // "x": never overwrite a shot another program wrote meanwhile.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (f == nullptr) {
      if (errno == EEXIST) continue;
      return failed(path, errno);
    }
    const bool ok = std::fwrite(picture.data(), 1, picture.size(), f) == picture.size();
    const int writeError = errno;
    if (std::fclose(f) != 0 || !ok) {
      const int error = ok ? errno : writeError;
      std::filesystem::remove(path, ec);
      return failed(path, error);
    }
    return path;
  }
  return failed(folder / ("shot9999." + std::string(extension)), EEXIST);
}

}  // namespace qv::pc
