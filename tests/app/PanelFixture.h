#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "app/Form1.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestReceiver.h"
#include "tests/support/TestSettings.h"
#include "ui/ExceptionReport.h"
#include "ui/Shape.h"

// A panel started as a user starts it: from a program folder of its own, with its settings
// in the platform's store emptied for the test and COM1 mapped to a receiver. Every report
// the panel shows is recorded instead of popping up a box.
class PanelTest : public ::testing::Test {
 public:
  PanelTest();
  ~PanelTest() override;

  // Saved settings before start: COM1 is the receiver unless mapped otherwise.
  void MapPort(const std::string& com, const std::string& device);
  // "name=text" lines that the "Formular" subkey holds from now on, and only they.
  void StoreFormular(const std::string& lines);
  // Likewise for the "Remote" subkey.
  void StoreRemote(const std::string& lines);
  void PutLabelFile(const std::string& content);
  TTestSettings::TValues Stored(const std::string& subkey) const {
    return settings_.Values(subkey);
  }
  void PreventSaving() { settings_.PreventSaving(); }

  TForm1& Start();
  // Starts the program as if it lay in that folder instead of the test's own.
  TForm1& StartIn(const std::filesystem::path& folder);
  void Stop() { form.reset(); }

  void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
  // The names of the lamps that are red; every other lamp is expected grey.
  std::vector<QString> RedLamps() const;
  std::vector<std::string> Reports() const { return reports.Texts(); }

  // Declared first, so that the panel is gone before its settings and folder are.
 private:
  TTestSettings settings_;
  TTempFolder programFolder_{"orvento-program"};

 public:
  std::string programDir;
  TTestReceiver receiver;
  ui::RecordingReporter reports;
  std::unique_ptr<TForm1> form;

 private:
  TTestSettings::TValues ports_;
};

// Readable failure messages for Qt values.
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
       << ")";
}
