/*
 * Builds the window icon from the files in resource folder :/icon.
 */
#include "app/Icon.h"

#include <QDir>

QIcon PanelIcon() {
  QIcon icon;
  const QDir pictures(":/icon");
  for (const QString& name : pictures.entryList(QDir::Files)) icon.addFile(pictures.filePath(name));
  return icon;
}
