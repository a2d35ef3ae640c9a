// Qt's own words (the standard buttons, the edit fields' context menus) in Russian.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace morva {

// The folders searched for Qt's Russian translations, in order: "translations" beside the executable (the
// Windows folder ships them there), then Qt's own folder.
QStringList translationFolders();
// Loads "qtbase_ru.qm" from the first of the folders that has it and installs it into app; the folder it came
// from, empty when none had it (Qt then speaks English).
QString installQtTranslations(QCoreApplication& app, const QStringList& folders = translationFolders());

} // namespace morva
