// On Windows the channel-label file lies only beside the program.
#include "app/station/LabelFolders.h"

std::vector<std::filesystem::path> LabelFileFolders() {
  return {};
}
