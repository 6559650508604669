/*
 * Drives a TRadioGroup by assignment, mouse, arrow keys, Tab and accessibility action, and
 * compares the index, the checked items and the OnClick calls that result. The fixture's handler
 * stores ItemIndex() as it stands during the call, so notified shows the order and number of calls
 * and that the index was set beforehand. The last test stands apart and checks how bytes become
 * text.
 */
#include "ui/RadioGroup.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/Text.h"
#include "platform/Exception.h"
#include "ui/ExceptionReport.h"

namespace {

class RadioGroupTest : public ::testing::Test {
 protected:
  RadioGroupTest() {
    group.setObjectName("PortyRG");
    group.setGeometry(0, 0, 81, 161);
    group.SetItems({"COM1", "COM2", "COM3", "COM4"});
    group.OnClick = [this](QObject* sender) {
      EXPECT_EQ(sender, &group);
      notified.push_back(group.ItemIndex());
    };
    group.show();
  }

  // Children come back in creation order and SetItems runs once here, so position i is item i.
  QRadioButton* Item(int i) { return group.findChildren<QRadioButton*>().at(i); }

  ui::TRadioGroup group;
  std::vector<int> notified;
};

TEST_F(RadioGroupTest, AssignmentsAreClampedAndNotifyOnlyWhenTheIndexChanges) {
  EXPECT_EQ(group.ItemIndex(), -1);
  // The steps share one group, so each starts from the index the last one left: 7 is clamped to 3
  // and notifies because 0 was chosen, and the 3 after it changes nothing.
  const struct {
    int assigned;
    int taken;
    bool notifies;
  } steps[] = {
      {-5, -1, false}, {0, 0, true}, {0, 0, false},  {7, 3, true},
      {3, 3, false},   {2, 2, true}, {-9, -1, true},
  };
  for (const auto& s : steps) {
    notified.clear();
    group.SetItemIndex(s.assigned);
    EXPECT_EQ(group.ItemIndex(), s.taken) << s.assigned;
    EXPECT_EQ(notified, s.notifies ? std::vector<int>{s.taken} : std::vector<int>{}) << s.assigned;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Item(i)->isChecked(), i == s.taken);
  }
}

TEST_F(RadioGroupTest, ClickOnAnotherItemNotifiesButOnTheChosenOneDoesNothing) {
  QTest::mouseClick(Item(1), Qt::LeftButton);
  EXPECT_EQ(notified, std::vector<int>{1});
  // With auto-exclusiveness off, this click first unchecks the button; SetItemIndex then finds the
  // index unchanged and checks it again without notifying.
  QTest::mouseClick(Item(1), Qt::LeftButton);
  EXPECT_EQ(notified, std::vector<int>{1});
  EXPECT_TRUE(Item(1)->isChecked());
  // From 1 the keys give 2 and 3; the third is clamped to 3 and adds no call.
  QTest::keyClick(&group, Qt::Key_Down);
  QTest::keyClick(&group, Qt::Key_Down);
  QTest::keyClick(&group, Qt::Key_Down);
  EXPECT_EQ(notified, (std::vector<int>{1, 2, 3}));
}

TEST(RadioGroupFocus, TabbedToTheChosenItemOrElseTheFirstShowsTheFocus) {
  QWidget window;
  auto* before = new QPushButton("before", &window);
  auto* group = new ui::TRadioGroup(&window);
  group->setGeometry(0, 30, 81, 161);
  group->SetItems({"COM1", "COM2", "COM3", "COM4"});
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto looks = [group] {
    std::vector<QImage> items;
    for (auto* item : group->findChildren<QRadioButton*>()) items.push_back(item->grab().toImage());
    return items;
  };
  for (const int chosen : {-1, 2}) {
    SCOPED_TRACE(chosen);
    group->SetItemIndex(chosen);
    before->setFocus();
    // Taken after the choice is set, so the check mark is alike in both sets and only the focus
    // can differ.
    const std::vector<QImage> unfocused = looks();
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(group->hasFocus());
    const std::vector<QImage> focused = looks();
    const int showing = chosen < 0 ? 0 : chosen;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(focused[i] != unfocused[i], i == showing) << i;
  }
}

TEST_F(RadioGroupTest, ExceptionFromTheHandlerIsReportedAndTheNewIndexStays) {
  ui::RecordingReporter reporter;
  // Replaces the fixture's handler, so notified stays empty; the index is stored before the throw,
  // and the report adds the full stop.
  group.OnClick = [](QObject*) { throw platform::Exception("Unable to open com port: 2"); };
  QTest::mouseClick(Item(2), Qt::LeftButton);
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>{"Unable to open com port: 2."});
}

TEST_F(RadioGroupTest, AssistiveTechnologyReadsTheItemsAsRadioButtonsCheckedWhenChosen) {
  group.SetItemIndex(1);
  for (int i = 0; i < 4; ++i) {
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(Item(i));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::RadioButton) << i;
    EXPECT_EQ(item->text(QAccessible::Name), "COM" + QString::number(i + 1));
    EXPECT_TRUE(item->state().checkable) << i;
    EXPECT_EQ(item->state().checked, i == 1) << i;
  }
  // The press runs click(), so the choice changes and notifies as with the mouse.
  QAccessible::queryAccessibleInterface(Item(3))->actionInterface()->doAction(
      QAccessibleActionInterface::pressAction());
  EXPECT_EQ(group.ItemIndex(), 3);
  EXPECT_EQ(notified, (std::vector<int>{1, 3}));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(Item(3))->state().checked);
}

TEST(TextFromBytes, Utf8WhenValidElseWindows1250) {
  EXPECT_EQ(core::TextFromBytes("137,10"), QString("137,10"));
  EXPECT_EQ(core::TextFromBytes("\xC4\x8D"), QString::fromUtf8("\xC4\x8D"));  // č as UTF-8
  EXPECT_EQ(core::TextFromBytes("\x80\xE8\x9A"),
            QString::fromUtf8("\xE2\x82\xAC\xC4\x8D\xC5\xA1"));  // invalid UTF-8: cp1250
  EXPECT_EQ(core::TextFromBytes(std::string_view("a\0b", 3)), QString(QChar('a')) + QChar(0) + 'b');
  // The literal is split because an a directly after \xBF would be read as another hex digit.
  EXPECT_EQ(core::TextFromBytes("\xEF\xBB\xBF"
                                "a"),
            QString(QChar(0xFEFF)) + 'a');  // a mark is kept
}

}  // namespace
