/*
 * Prepares what a panel finds at its start, then starts it and reads its lamps. The settings and
 * the label file are written first, through the Store methods, MapPort and PutLabelFile; StartIn
 * then creates and shows the form, which stays in the fixture until it is reset or replaced.
 */
#include "tests/app/PanelFixture.h"

#include <fstream>
#include <sstream>

#include "app/Colours.h"

PanelTest::PanelTest() : programDir(programFolder_.Path().string()) {
  MapPort("COM1", receiver.Device());
}

PanelTest::~PanelTest() {
  // Ends the panel while every member of the fixture still exists, whatever their order of
  // declaration.
  form.reset();
}

void PanelTest::MapPort(const std::string& com, const std::string& device) {
  ports_[com] = device;
  // Replace leaves only what it is given, so the whole map is written again to keep the ports
  // mapped earlier.
  settings_.Replace("Ports", ports_);
}

namespace {

// "name=text" lines as values.
TTestSettings::TValues Values(const std::string& lines) {
  TTestSettings::TValues values;
  std::istringstream text(lines);
  for (std::string line; std::getline(text, line);) {
    // Only the first equals sign separates, so "a=b=c" stores "b=c" under "a".
    const auto equals = line.find('=');
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace

void PanelTest::StoreFormular(const std::string& lines) {
  settings_.Replace("Formular", Values(lines));
}

void PanelTest::StoreRemote(const std::string& lines) {
  settings_.Replace("Remote", Values(lines));
}

void PanelTest::PutLabelFile(const std::string& content) {
  // Binary mode keeps the line ends as the test wrote them, and the temporary stream closes the
  // file at the end of the statement, before a panel can read it.
  std::ofstream(programDir + "/Orvento.dat", std::ios::binary) << content;
}

TForm1& PanelTest::Start() {
  return StartIn(programFolder_.Path());
}

TForm1& PanelTest::StartIn(const std::filesystem::path& folder) {
  // The form is given the path of a program in the folder, not the folder itself; going through
  // UTF-16 keeps names outside ASCII intact.
  form = std::make_unique<TForm1>(QString::fromStdU16String((folder / "Orvento").u16string()));
  form->show();
  return *form;
}

std::vector<QString> PanelTest::RedLamps() const {
  std::vector<QString> red;
  for (auto* lamp : form->findChildren<ui::TShape*>()) {
    if (lamp->BrushColor() == kLampOn) {
      red.push_back(lamp->objectName());
    } else {
      // A lamp that is neither red nor grey fails the test by name, yet the loop goes on to
      // collect the rest.
      EXPECT_EQ(lamp->BrushColor(), kLampOff) << lamp->objectName().toStdString();
    }
  }
  return red;
}
