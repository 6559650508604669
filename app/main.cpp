/*
 * Creates the application, then the window, and runs the event loop until it ends.
 */
#include <QApplication>
#include <memory>

#include "app/Form1.h"
#include "app/SessionEnd.h"
#include "core/MainThreadRequests.h"
#include "ui/ExceptionReport.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(ORVENTO_APP_ID);
  core::ServeMainThreadRequests(ui::ShowException);
  // Declared after application, so a window still owned here is destroyed first.
  std::unique_ptr<QWidget> Form1 = std::make_unique<TForm1>();
  CloseOnSessionEnd(Form1);
  Form1->show();
  return application.exec();
}
