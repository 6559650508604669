#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

#include "ui/Notify.h"

class QRadioButton;

namespace ui {

// A group of mutually exclusive items of which at most one is chosen (ItemIndex -1: none).
// OnClick runs whenever ItemIndex changes, whether a user picked another item or code
// assigned a different index, after the group has taken the new index; a pick of the item
// already chosen changes nothing and notifies nothing.
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  int ItemIndex() const { return itemIndex_; }
  // Clamped to -1 .. number of items - 1.
  void SetItemIndex(int index);

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowChosenItem();

  std::vector<QRadioButton*> buttons_;
  int itemIndex_ = -1;
};

}  // namespace ui
