#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "app/Form1.h"
#include "tests/support/posix/TempConfigHome.h"
#include "tests/support/TestPty.h"
#include "ui/ExceptionReport.h"
#include "ui/Shape.h"

// A panel started as a user starts it: from a program folder of its own, with its settings
// in a fresh XDG_CONFIG_HOME and COM1 mapped to a receiver on a pseudo-terminal. Every
// report the panel shows is recorded instead of popping up a box.
class PanelTest : public ::testing::Test {
 public:
  PanelTest();
  ~PanelTest() override;

  // Settings file content before start: COM1 is the receiver unless mapped otherwise.
  void MapPort(const std::string& com, const std::string& path);
  void StoreFormular(const std::string& lines);
  void StoreRemote(const std::string& lines);
  void PutLabelFile(const std::string& content);
  std::string SettingsText() const;

  TForm1& Start();
  void Stop() { form.reset(); }

  void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
  // The names of the lamps that are red; every other lamp is expected grey.
  std::vector<QString> RedLamps() const;
  std::vector<std::string> Reports() const { return reports.Texts(); }

  // Declared first, so that the panel is gone before its folders are.
 private:
  TTempConfigHome configHome_;
  TTempFolder programFolder_{"orvento-program"};

 public:
  std::string configHome;
  std::string programDir;
  TTestPty receiver;
  ui::RecordingReporter reports;
  std::unique_ptr<TForm1> form;

 private:
  void WriteSettings() const;

  std::map<std::string, std::string> ports_;
  std::string formular_;
  std::string remote_;
};

// Readable failure messages for Qt values.
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
       << ")";
}
