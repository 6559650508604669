#include "ui/RadioGroup.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ExceptionReport.h"

namespace ui {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QRadioButton* button : buttons_) delete button;
  buttons_.clear();
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(objectName() + QString::number(i));
    button->setAutoExclusive(false);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QRadioButton::clicked, this, [this, i] {
      Guard([&] {
        setFocus(Qt::MouseFocusReason);
        SetItemIndex(i);
      });
    });
    layout()->addWidget(button);
    buttons_.push_back(button);
  }
  itemIndex_ = std::min(itemIndex_, static_cast<int>(buttons_.size()) - 1);
  ShowChosenItem();
}

void TRadioGroup::SetItemIndex(int index) {
  index = std::clamp(index, -1, static_cast<int>(buttons_.size()) - 1);
  if (index == itemIndex_) {
    ShowChosenItem();  // a click on the chosen item must not leave it unchecked
    return;
  }
  itemIndex_ = index;
  ShowChosenItem();
  Notify(OnClick, this);
}

void TRadioGroup::ShowChosenItem() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setChecked(static_cast<int>(i) == itemIndex_);
  }
}

void TRadioGroup::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(buttons_.size());
  int step = 0;
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left) step = -1;
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right) step = 1;
  if (step == 0 || count == 0) {
    QGroupBox::keyPressEvent(event);
    return;
  }
  Guard([&] { SetItemIndex(std::clamp(itemIndex_ + step, 0, count - 1)); });
}

}  // namespace ui
