#pragma once

#include <QByteArray>
#include <QtGlobal>

// Widget tests run on Qt's offscreen platform unless QT_QPA_PLATFORM or the command line
// (-platform) names another. The default is set by the test program itself rather than by
// ctest alone because wine passes none of the host's QT_ variables to a Windows program.
// Call before the application object is made.
inline void UseOffscreenPlatformByDefault() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}
