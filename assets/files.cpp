// Writing the data files into the folder the programs run from.
#include <fstream>

#include "assets/assets.h"
#include "kit/kit.h"

namespace qv::assets {
namespace {

// Returns "" once the bytes are in the file, otherwise a message with the path. An existing file
// is emptied first, so a failed write leaves no old content behind.
std::string writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing comes before the test because it flushes the buffered bytes, and a full disk may show
  // up only then. The stream's state also keeps a failed open or write, so this one test covers
  // all three.
  out.close();
  if (!out) return "cannot write " + path.string();
  return "";
}

std::string writePicture(const std::filesystem::path& path, const Image& image) {
  const std::vector<std::uint8_t> bytes =
      kit::encodeBmp(image.pixels.data(), image.width, image.height, gamePalette());
  if (bytes.empty()) return "cannot encode " + path.string();
  return writeBytes(path, bytes);
}

// The level writer takes the start values as text, as StartFields, so the numbers become decimal
// strings first.
std::string writeTrack(const std::filesystem::path& path, const Track& t) {
  editor::StartFields fields{std::to_string(t.startColumn), std::to_string(t.startRow),
                             std::to_string(t.startHeading)};
  if (auto e = editor::writeLevelFile(path, t.kind, t.rotation, fields); !e.empty())
    return path.filename().string() + ": " + e;
  return "";
}

}  // namespace

// Stops at the first failure and returns its message; files written before it stay on disk.
std::string writeAll(const std::filesystem::path& runDir) {
  std::error_code ec;
  // Creates runDir as well when it is absent, which the later write of select.bmp straight into
  // runDir relies on. A folder that already exists is no error.
  std::filesystem::create_directories(runDir / "dat", ec);
  if (ec) return "cannot create " + (runDir / "dat").string() + ": " + ec.message();
  const Image sheet = gameSheet();
  if (auto e = writePicture(runDir / "dat" / "legal.dat", legalScreen()); !e.empty()) return e;
  if (auto e = writePicture(runDir / "dat" / "title.dat", titleScreen()); !e.empty()) return e;
  if (auto e = writePicture(runDir / "dat" / "qvrl2002.dat", sheet); !e.empty()) return e;
  if (auto e = writeBytes(runDir / "select.bmp", encodeBmp24(selectSheetRgb(sheet, gamePalette()),
                                                             kSelectWidth, kSelectHeight));
      !e.empty())
    return e;
  const std::vector<ShippedTrack>& tracks = shippedTracks();
  // front() needs at least one shipped track. The loop below writes the same track again under its
  // own file name.
  if (auto e = writeTrack(runDir / "dat" / "level1.lvl", tracks.front().track); !e.empty())
    return e;
  std::filesystem::create_directories(runDir / "dat" / "tracks", ec);
  if (ec) return "cannot create " + (runDir / "dat" / "tracks").string() + ": " + ec.message();
  for (const ShippedTrack& s : tracks)
    if (auto e = writeTrack(runDir / "dat" / "tracks" / s.file, s.track); !e.empty()) return e;
  return "";
}

std::string writeMapPictures(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  const std::vector<std::uint8_t> sheet = selectSheetRgb(gameSheet(), gamePalette());
  for (const ShippedTrack& s : shippedTracks()) {
    // Only the extension changes, so two tracks must not differ in that alone.
    const std::filesystem::path path =
        dir / std::filesystem::path(s.file).replace_extension(".bmp");
    const auto bmp = encodeBmp24(mapPictureRgb(s.track, sheet), kMapPictureSize, kMapPictureSize);
    if (auto e = writeBytes(path, bmp); !e.empty()) return e;
  }
  return "";
}

}  // namespace qv::assets
