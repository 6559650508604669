#!/usr/bin/env python3
"""The real panel read through AT-SPI, as a screen reader reads it.

Runs inside a session bus and on a display of its own (dbus-run-session, xvfb-run): starts the
receiver simulator and the panel with a second bank, finds the panel on the accessibility bus
and checks what a user who cannot see the window is told, then chooses channels through the
same interfaces and checks that what is read follows.

    screen_reader_test.py PANEL RECEIVER_SIMULATOR
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support", "posix"))
from panel_session import PanelSession, expect, wait_for, walk  # noqa: E402

LONG_LABEL = "137,1 Meteor weather satellite downlink"


def states(node):
    return set(node.getState().getStates())


class Panel:
    """What the panel shows on the accessibility bus, looked up afresh on every question."""

    def __init__(self, app):
        self.app = app

    def nodes(self, role):
        return [node for node in walk(self.app) if node.getRole() == role]

    def one(self, role, name):
        found = [node for node in self.nodes(role) if node.name == name]
        if len(found) != 1:
            names = sorted(repr(node.name) for node in self.nodes(role))
            raise AssertionError(f"{len(found)} {role} named {name!r} among {', '.join(names)}")
        return found[0]

    def channel_buttons(self):
        return [node for node in self.nodes(pyatspi.ROLE_PUSH_BUTTON)
                if node.name not in ("<<", ">>")]

    def checked_channels(self):
        return sorted(node.name for node in self.channel_buttons()
                      if pyatspi.STATE_CHECKED in states(node))


def main(panel_program, simulator):
    labels = f"[frekvence]\nm0=137,15\nm1={LONG_LABEL}\n"
    with PanelSession("orvento-screen-reader-", panel_program, simulator, labels) as session:
        received = session.received
        session.start_panel(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == "Orvento"
                                     and a.childCount > 0), None),
                       "the panel on the accessibility bus")
        panel = Panel(app)
        failures = []

        # Every channel and step button by its caption as a person reads it.
        channel_names = sorted(node.name for node in panel.channel_buttons())
        expect(len(channel_names) == 20, f"20 channel buttons, found {channel_names}", failures)
        for name in channel_names:
            expect(name == name.strip() and name[:1] in ("F", "M") and " - " in name,
                   f"channel button named {name!r}", failures)
        panel.one(pyatspi.ROLE_PUSH_BUTTON, "F5 - 137,9125 MHz")
        panel.one(pyatspi.ROLE_PUSH_BUTTON, f"M1 - {LONG_LABEL} MHz")
        steps = sorted(node.name for node in panel.nodes(pyatspi.ROLE_PUSH_BUTTON)
                       if node.name in ("<<", ">>"))
        expect(steps == ["<<", "<<", ">>", ">>"], f"step buttons {steps}", failures)

        # The ports as radio buttons, the chosen one checked.
        ports = [(node.name, pyatspi.STATE_CHECKED in states(node))
                 for node in panel.nodes(pyatspi.ROLE_RADIO_BUTTON)]
        expect(sorted(ports) == [("COM1", True), ("COM2", False), ("COM3", False),
                                 ("COM4", False)], f"port items {ports}", failures)

        # The display's text and the chosen channel.
        panel.one(pyatspi.ROLE_LABEL, "137,50 MHz")
        expect(panel.checked_channels() == ["F3 - 137,50 MHz"],
               f"chosen at start: {panel.checked_channels()}", failures)

        # The dial: a name a person says, its value and range.
        dial = panel.one(pyatspi.ROLE_DIAL, "Channel")
        value = dial.queryValue()
        expect((value.minimumValue, value.maximumValue, value.currentValue) == (0, 19, 0),
               f"dial range and value {value.minimumValue}..{value.maximumValue} "
               f"at {value.currentValue}", failures)

        # Choosing a channel as a screen reader user does: what is read follows.
        button = panel.one(pyatspi.ROLE_PUSH_BUTTON, f"M1 - {LONG_LABEL} MHz")
        action = button.queryAction()
        press = [i for i in range(action.nActions) if action.getName(i) == "Press"]
        expect(press, "the channel button has a press action", failures)
        if press:
            action.doAction(press[0])
            wait_for(lambda: received()[-2:] == ["M1", "M1"], "M1 at the receiver")
            wait_for(lambda: panel.checked_channels() == [f"M1 - {LONG_LABEL} MHz"],
                     "M1 told as the chosen channel")
            wait_for(lambda: dial.queryValue().currentValue == 11, "the dial's value 11")
            panel.one(pyatspi.ROLE_LABEL, f"{LONG_LABEL} MHz")

        dial.queryValue().currentValue = 2
        wait_for(lambda: received()[-1:] == ["F2"], "F2 at the receiver from the dial")
        wait_for(lambda: panel.checked_channels() == ["F2 - 137,40 MHz"],
                 "F2 told as the chosen channel")
        panel.one(pyatspi.ROLE_LABEL, "137,40 MHz")

        for failure in failures:
            print("FAIL:", failure, file=sys.stderr)
        if not failures:
            print("the panel reads as it looks")
        return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
