#pragma once

#include <QPushButton>
#include <QString>
#include <optional>

namespace ui {

// A push button that Enter clicks as well as Space while it has the focus, as users of the
// panel's first platform expect of every button, not only of a dialog's default one.
//
// A caption too long for the button is drawn from its beginning, without its leading blanks,
// and cut at the end with an ellipsis; its tooltip then shows it whole. text() always holds
// the whole caption.
//
// Assistive technology reads the button by its caption without the leading blanks. A button
// that stands for one of several choices, such as a channel, says whether it is the chosen one
// (checked) once it has been told; clicking it still only clicks.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  TButton(const QString& caption, QWidget* parent);

  // The caption as drawn: text() when it fits, else its shortened beginning.
  QString ShownCaption() const;

  // Whether the button's choice is the chosen one; empty for a button that is no choice.
  std::optional<bool> Chosen() const { return chosen_; }
  void SetChosen(bool chosen);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int CaptionWidth() const;

  std::optional<bool> chosen_;
};

}  // namespace ui
