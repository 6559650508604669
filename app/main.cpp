#include <QApplication>

#include "app/Form1.h"
#include "app/SessionEnd.h"
#include "ui/MainThreadRequests.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(ORVENTO_APP_ID);
  ui::ServeMainThreadRequests();
  TForm1 Form1;
  CloseOnSessionEnd(&Form1);
  Form1.show();
  return application.exec();
}
