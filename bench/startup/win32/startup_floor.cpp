// The barest Qt program that starts as the panel does: a window made, "F3" written to COM1 at
// 1200 baud, the window shown. Closed like the panel, by a close request.
#include <windows.h>

#include <QApplication>
#include <QWidget>

namespace {

void WriteF3ToCom1() {
  HANDLE port = ::CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return;
  // The port's own settings but for the line's, so that the rest stays valid.
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  DWORD written = 0;
  if (::GetCommState(port, &dcb)) {
    dcb.BaudRate = CBR_1200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (::SetCommState(port, &dcb)) ::WriteFile(port, "F3", 2, &written, nullptr);
  }
  ::CloseHandle(port);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("startup floor");
  window.resize(522, 512);
  // Where the panel writes its first command: with its window made, before it is shown.
  WriteF3ToCom1();
  window.show();
  return application.exec();
}
