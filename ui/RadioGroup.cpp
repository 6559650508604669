#include "ui/RadioGroup.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ApplicationException.h"
#include "ui/ButtonAccessible.h"

namespace ui {
namespace {

// An item of the group, drawn as a radio button with the focus while its group has the focus
// and picks it to show it.
class TGroupItem : public QRadioButton {
  Q_OBJECT

 public:
  TGroupItem(const QString& text, TRadioGroup* group, int index)
      : QRadioButton(text, group), group_(group), index_(index) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (group_->hasFocus() && group_->FocusedItem() == index_) {
      option.state |= QStyle::State_HasFocus;
    }
    painter.drawControl(QStyle::CE_RadioButton, option);
  }

 private:
  const TRadioGroup* group_;
  const int index_;
};

// The items leave exclusiveness to the group, which Qt would take for check boxes: assistive
// technology is told they are radio buttons, checked when chosen.
class TGroupItemAccessible : public TButtonAccessible {
 public:
  explicit TGroupItemAccessible(TGroupItem* item)
      : TButtonAccessible(item, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = TButtonAccessible::state();
    state.checkable = true;
    state.checked = Button()->isChecked();
    return state;
  }
};

}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  InstallAccessible<TGroupItem, TGroupItemAccessible>();
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QRadioButton* button : buttons_) delete button;
  buttons_.clear();
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new TGroupItem(items[i], this, i);
    button->setObjectName(objectName() + QString::number(i));
    button->setAutoExclusive(false);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QRadioButton::clicked, this, [this, i] {
      platform::Guard([&] {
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
  RepaintItems();  // the focus goes with the choice
  Notify(OnClick, this);
}

void TRadioGroup::ShowChosenItem() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setChecked(static_cast<int>(i) == itemIndex_);
  }
}

int TRadioGroup::FocusedItem() const {
  if (buttons_.empty()) return -1;
  return std::max(itemIndex_, 0);
}

void TRadioGroup::RepaintItems() {
  for (QRadioButton* button : buttons_) button->update();
}

void TRadioGroup::focusInEvent(QFocusEvent* event) {
  QGroupBox::focusInEvent(event);
  RepaintItems();
}

void TRadioGroup::focusOutEvent(QFocusEvent* event) {
  QGroupBox::focusOutEvent(event);
  RepaintItems();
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
  platform::Guard([&] { SetItemIndex(std::clamp(itemIndex_ + step, 0, count - 1)); });
}

}  // namespace ui

#include "RadioGroup.moc"
