/*
 * Probes the file system and Qt's library paths for what the editor needs at startup; the folder
 * functions work only on the paths handed to them, and openFolder expects the folder that
 * findDataFolder chose.
 */
#include "editor/surroundings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "editor/editor_core.h"

namespace qv::editor {

bool installGermanTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QString installedDataFolder(const QString& programFolder) {
  // cleanPath resolves ".." in the text alone: from /usr/bin, a relative part ../share/x gives
  // /usr/share/x, whether or not it exists.
  return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(QV_DATA_FROM_BIN)));
}

QString findDataFolder(const QString& current, const QString& programFolder) {
  const auto holdsSheet = [](const QString& folder) {
    return QFileInfo(QDir(folder).filePath(kSheetFileName)).isFile();
  };
  if (holdsSheet(current)) return current;
  const QString installed = installedDataFolder(programFolder);
  if (holdsSheet(installed)) return installed;
  return programFolder;
}

QString openFolder(const QString& dataFolder, const QString& current) {
  const QDir tracks(QDir(dataFolder).filePath(QStringLiteral("dat/tracks")));
  // Compared as text, so both paths must be spelled alike to count as the same folder.
  return dataFolder == current || !tracks.exists() ? current : tracks.path();
}

}  // namespace qv::editor
