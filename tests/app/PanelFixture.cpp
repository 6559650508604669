#include "tests/app/PanelFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Colours.h"

PanelTest::PanelTest()
    : configHome(configHome_.Root().string()), programDir(programFolder_.Path().string()) {
  MapPort("COM1", receiver.Path());
}

PanelTest::~PanelTest() {
  form.reset();
}

void PanelTest::MapPort(const std::string& com, const std::string& path) {
  ports_[com] = path;
  WriteSettings();
}

void PanelTest::StoreFormular(const std::string& lines) {
  formular_ = lines;
  WriteSettings();
}

void PanelTest::StoreRemote(const std::string& lines) {
  remote_ = lines;
  WriteSettings();
}

void PanelTest::WriteSettings() const {
  std::filesystem::create_directories(configHome_.SettingsFolder());
  std::ofstream file(configHome_.SettingsFile());
  file << "[Ports]\n";
  for (const auto& [com, path] : ports_) file << com << "=" << path << "\n";
  if (!formular_.empty()) file << "[Formular]\n" << formular_;
  if (!remote_.empty()) file << "[Remote]\n" << remote_;
}

void PanelTest::PutLabelFile(const std::string& content) {
  std::ofstream(programDir + "/Orvento.dat", std::ios::binary) << content;
}

std::string PanelTest::SettingsText() const {
  std::ifstream file(configHome_.SettingsFile(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TForm1& PanelTest::Start() {
  form = std::make_unique<TForm1>(QString::fromStdString(programDir + "/Orvento"));
  form->show();
  return *form;
}

std::vector<QString> PanelTest::RedLamps() const {
  std::vector<QString> red;
  for (auto* lamp : form->findChildren<ui::TShape*>()) {
    if (lamp->BrushColor() == kLampOn) {
      red.push_back(lamp->objectName());
    } else {
      EXPECT_EQ(lamp->BrushColor(), kLampOff) << lamp->objectName().toStdString();
    }
  }
  return red;
}
