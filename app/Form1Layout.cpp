// Start-up step 1: two banks when the channel-label file is found, one bank in a narrower
// arrangement otherwise.
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "app/Form1.h"
#include "app/WindowSize.h"
#include "app/station/Channels.h"
#include "knob/Knob.h"
#include "ui/RadioGroup.h"
#include "ui/Shape.h"

// The channel-label file is looked for beside the program first. Paths stay wide from the
// program's name on: a folder's name may have letters that no 8-bit code page has.
bool TForm1::ChooseLayout() {
  const std::filesystem::path labelFile =
      FindLabelFile({std::filesystem::path(programPath_.toStdU16String()).parent_path()});
  const bool secondBank = !labelFile.empty();
  if (secondBank) {
    Station.SetChannels(TChannels(labelFile));
    LabelSecondBank();
  } else {
    ShowOneBank();
  }
  return secondBank;
}

void TForm1::LabelSecondBank() {
  for (int d = 0; d < TChannel::kPerBank; ++d) {
    MBt[d]->setText(Station.Channels().Caption(TChannel::InBank(true, d)));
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
