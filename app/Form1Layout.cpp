// Start-up step 1: two banks when the channel-label file is found, one bank in a narrower
// arrangement otherwise.
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ChannelLabels.h"
#include "app/Form1.h"
#include "app/LabelFolders.h"
#include "app/WindowSize.h"
#include "knob/Knob.h"
#include "platform/IniFile.h"
#include "ui/RadioGroup.h"
#include "ui/Shape.h"

namespace {

// Only a regular file counts: a folder of that name is no file, and a device or pipe would
// block the start-up read.
bool IsLabelFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The first channel-label file found: beside the program, then in the platform's folders for
// it; an empty path when there is none. Paths stay wide from the program's name on: a
// folder's name may have letters that no 8-bit code page has.
std::filesystem::path FindLabelFile(const QString& programPath) {
  const std::filesystem::path name = "Orvento.dat";
  std::vector<std::filesystem::path> places = {
      std::filesystem::path(programPath.toStdU16String()).parent_path() / name};
  for (const auto& folder : LabelFileFolders()) places.push_back(folder / name);
  for (const auto& place : places) {
    if (IsLabelFile(place)) return place;
  }
  return {};
}

}  // namespace

bool TForm1::ChooseLayout() {
  const std::filesystem::path labelFile = FindLabelFile(programPath_);
  const bool secondBank = !labelFile.empty();
  if (secondBank) {
    LabelSecondBank(labelFile);
  } else {
    ShowOneBank();
  }
  return secondBank;
}

void TForm1::LabelSecondBank(const std::filesystem::path& labelFile) {
  const platform::TIniFile labels(labelFile);
  for (int d = 0; d < TChannel::kPerBank; ++d) {
    const QChar digit = QString::number(d).front();
    MBt[d]->setText(
        SecondBankCaption(digit, labels.ReadString(kLabelSection, LabelKey(digit), {})));
  }
  linkCentred_ = true;
}

// The link sized to its text, and with two banks centred on the designed width, not the
// window's. Run as the window is first shown rather than at start-up: measuring text loads the
// font database, which takes longer than the rest of start-up on some systems, and the
// receiver need not wait for it.
void TForm1::SizeLink() {
  VelkorL->adjustSize();
  if (linkCentred_) {
    VelkorL->move((kDesignedSize.width() - VelkorL->width()) / 2, VelkorL->y());
  }
}

void TForm1::ShowOneBank() {
  for (int d = 0; d < TChannel::kPerBank; ++d) {
    MBt[d]->hide();
    MS[d]->hide();
  }
  MDownBt->hide();
  MUpBt->hide();
  const QPushButton* first = FBt[0];
  PortyRG->move(first->x() + first->width() + 90, FBt[5]->y());
  Knob1->setGeometry(first->x() + first->width() + 75, FBt[1]->y() - 20, 130, 130);
  FrekvL->resize(FrekvL->width() - 20, FrekvL->height());
}
