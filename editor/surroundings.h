// What the editor takes from where it runs: Qt's own German texts for its
// dialogs and buttons, and the folder that holds its data files.
#pragma once

#include <QString>

class QCoreApplication;

namespace qv::editor {

// Loads Qt's German translations (qtbase_de from Qt's translations folder)
// into the application, so that the file dialogs and the boxes' buttons speak
// the editor's language. Returns false when they are not installed; the
// dialogs then stay in Qt's own English.
bool installGermanTranslations(QCoreApplication& app);

// The folder with select.bmp and the tracks (dat/): the current folder when it
// holds select.bmp, as in 2002; else the installation's data folder, found
// from the program's own folder as the game finds its data; else the
// program's own folder.
QString findDataFolder(const QString& current, const QString& programFolder);

// Where "Level öffnen" starts: the current folder, as in 2002, unless the data
// were found elsewhere; then the shipped tracks' folder there (dat/tracks),
// where it exists.
QString openFolder(const QString& dataFolder, const QString& current);

// The installation's data folder for a program in `programFolder`.
QString installedDataFolder(const QString& programFolder);

}  // namespace qv::editor
