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
//
// The group, not its items, takes the keyboard focus; the arrow keys then choose. While it
// has the focus, the chosen item (the first when none is chosen) shows it as a focused radio
// button of the platform does, so that a user tabbing in sees where the arrows will act.
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  int ItemIndex() const { return itemIndex_; }
  // The item that shows the group's focus: the chosen one, else the first; -1 without items.
  int FocusedItem() const;
  // Clamped to -1 .. number of items - 1.
  void SetItemIndex(int index);

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowChosenItem();
  void RepaintItems();

  std::vector<QRadioButton*> buttons_;
  int itemIndex_ = -1;
};

}  // namespace ui
