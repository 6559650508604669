#include "app/station/Channels.h"

#include <system_error>

#include "app/station/ChannelCaption.h"
#include "app/station/ChannelLabels.h"
#include "app/station/FirstBank.h"
#include "app/station/LabelFolders.h"
#include "platform/IniFile.h"

namespace {

// Only a regular file counts: a folder of that name is no file, and a device or pipe would
// block the start-up read.
bool IsLabelFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

TChannels::TChannels() {
  for (int number = 0; number < TChannel::kCount; ++number) {
    captions_[number] = kFirstBankCaptions[TChannel(number).Digit()];
  }
}

TChannels::TChannels(const std::filesystem::path& labelFile) : TChannels() {
  const platform::TIniFile labels(labelFile);
  for (int d = 0; d < TChannel::kPerBank; ++d) {
    const QChar digit = QString::number(d).front();
    captions_[TChannel::InBank(true, d).Number()] =
        SecondBankCaption(digit, labels.ReadString(kLabelSection, LabelKey(digit), {}));
  }
  secondBank_ = true;
}

remote::TChannelFrequencies TChannels::Frequencies() const {
  remote::TChannelFrequencies frequencies;
  for (int number = 0; number < Count(); ++number) {
    frequencies.push_back(FrequencyHz(FrequencyText(captions_[number])));
  }
  return frequencies;
}

// Paths stay wide from the folders' names on: a folder's name may have letters that no 8-bit
// code page has.
std::filesystem::path FindLabelFile(const std::vector<std::filesystem::path>& firstFolders) {
  const std::filesystem::path name = "Orvento.dat";
  std::vector<std::filesystem::path> folders = firstFolders;
  for (const auto& folder : LabelFileFolders()) folders.push_back(folder);
  for (const auto& folder : folders) {
    if (IsLabelFile(folder / name)) return folder / name;
  }
  return {};
}
