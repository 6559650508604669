#!/usr/bin/env python3
"""gpredict, the tracker users run, drives the real panel through a whole satellite pass.

Runs inside a session bus and on a display of its own (dbus-run-session, xvfb-run). The test
makes gpredict's world under a temporary HOME: a satellite whose orbital elements put it over
a ground station on the equator a few minutes after start, its LRPT downlink on 137,90 MHz, and
a radio set up as the README says (RX only, AOS and LOS signalled). gpredict runs under
faketime, its clock twenty times as fast, so the pass takes under a minute. The panel runs
with examples/Orvento.dat (M0 is 137,90 MHz) against the receiver simulator; between gpredict
and the panel a relay records every command and answer. The test opens gpredict's radio
controller, tunes it to the downlink, engages it and tracks, reading gpredict's window
through AT-SPI all along.

Checks: the receiver gets the channel's command once, not once a second; each frequency
gpredict sets is read back as set, so that it sends none twice in a row; gpredict's downlink
figure stays the satellite's while the frequency it sends follows the Doppler across the pass;
gpredict logs no error; AOS and LOS reach the panel and get "RPRT 0".

    gpredict_test.py PANEL RECEIVER_SIMULATOR LABEL_FILE

Exits 77 (skipped), saying why on a line of its own, when gpredict, faketime or xdotool is missing.
"""
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support", "posix"))
from panel_session import PanelSession, expect, wait_for, walk  # noqa: E402

SKIPPED = 77
PASS_SIGNALS = (b"AOS\n", b"LOS\n")
DOWNLINK_HZ = 137900000
# How far gpredict's radio figure may stray from its downlink and Doppler figures: they are read
# one after another while its clock runs fast, and near the highest point the Doppler moves by
# some 30 Hz in one of its seconds.
FIGURE_TOLERANCE_HZ = 100
# How far a frequency gpredict sends may rise above the one before while the Doppler falls: its
# Doppler figures, each computed afresh from its orbit model, waver by a few hertz from one to the
# next (3 Hz seen); the steps between them average some 5 Hz.
DOPPLER_WAVER_HZ = 10
CATALOG = 99901
# gpredict's clock runs this many times as fast as the wall clock.
SPEED = 20
# Minutes of gpredict's time from its start to the satellite's highest point. The satellite
# rises about eight minutes before it, which leaves some 45 s of the wall clock to start
# gpredict and set up its radio controller, on a loaded machine too.
MINUTES_TO_ZENITH = 24
# Orbit: a weather satellite's, sun-synchronous at about 830 km.
INCLINATION = 98.7
RAAN = 100.0
REVOLUTIONS_PER_DAY = 14.2


# --- The sky -----------------------------------------------------------------------------


def gmst_degrees(unix_time):
    """Greenwich mean sidereal time (IAU 1982) at a moment, in degrees."""
    t = (unix_time / 86400.0 + 2440587.5 - 2451545.0) / 36525.0
    seconds = 67310.54841 + (876600 * 3600 + 8640184.812866) * t + 0.093104 * t * t
    return (seconds % 86400) / 240.0


def tle_checksum(line):
    return sum(int(c) if c.isdigit() else 1 if c == "-" else 0 for c in line) % 10


def tle(unix_time):
    """Two-line elements of a circular orbit that stands at its ascending node at unix_time."""
    moment = time.gmtime(unix_time)
    day = moment.tm_yday + (unix_time % 86400) / 86400.0
    epoch = "%02d%012.8f" % (moment.tm_year % 100, day)
    line1 = "1 %05dU 26001A   %s  .00000000  00000-0  00000-0 0  999" % (CATALOG, epoch)
    line2 = "2 %05d %8.4f %8.4f 0000001   0.0000   0.0000 %11.8f    1" % (
        CATALOG, INCLINATION, RAAN, REVOLUTIONS_PER_DAY)
    return line1 + str(tle_checksum(line1)), line2 + str(tle_checksum(line2))


def gpredict_home(home, port, zenith_time):
    """gpredict's files: its settings, the ground station under the satellite's ascending
    node at zenith_time, a module with the one satellite, its downlink and the radio."""
    line1, line2 = tle(zenith_time)
    longitude = (RAAN - gmst_degrees(zenith_time) + 540) % 360 - 180
    files = {
        # No TLE updates from the network; every log message.
        "gpredict.cfg": "[GLOBAL]\nOPEN_MODULES=Pass\nDEFAULT_QTH=Station.qth\n"
                        "[TLE]\nAUTO_UPDATE_FREQ=0\n[LOG]\nLEVEL=4\n",
        "Station.qth": f"[QTH]\nLOCATION=Equator\nLAT=0.0\nLON={longitude:.4f}\nALT=0\n",
        "modules/Pass.mod": f"[GLOBAL]\nSATELLITES={CATALOG};\nQTHFILE=Station.qth\n",
        f"satdata/{CATALOG}.sat": "[Satellite]\nVERSION=1.1\nNAME=METEOR-TEST\n"
                                  f"NICKNAME=METEOR-TEST\nTLE1={line1}\nTLE2={line2}\n",
        f"trsp/{CATALOG}.trsp": f"[LRPT]\nDOWN_LOW={DOWNLINK_HZ}\nDOWN_HIGH={DOWNLINK_HZ}\n"
                                "MODE=LRPT\n",
        # As the README says: RX only (type 0), no PTT, no LO; AOS and LOS signalled.
        "hwconf/Orvento.rig": f"[Radio]\nHost=localhost\nPort={port}\nLO=0\nLO_UP=0\nType=0\n"
                              "PTT=0\nSIGNAL_AOS=true\nSIGNAL_LOS=true\n",
    }
    config = os.path.join(home, ".config", "Gpredict")
    for name, text in files.items():
        path = os.path.join(config, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    return os.path.join(config, "logs", "gpredict.log")


# --- The panel ---------------------------------------------------------------------------


def listening_port(pid):
    """The TCP port a process listens on, from the system's socket table."""
    sockets = set()
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            sockets.add(target[8:-1])
    with open(f"/proc/{pid}/net/tcp", encoding="ascii") as table:
        for row in list(table)[1:]:
            fields = row.split()
            if fields[3] == "0A" and fields[9] in sockets:
                return int(fields[1].split(":")[1], 16)
    return None


class Relay:
    """Passes gpredict's connection on to the panel and records each exchange, as
    (what gpredict sent, what it got back), in order."""

    def __init__(self, panel_port):
        self.panel_port = panel_port
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.exchanges = []
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                tracker, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._relay, args=(tracker,), daemon=True).start()

    def _relay(self, tracker):
        # gpredict sends one command and waits for its answer before the next.
        panel = socket.create_connection(("127.0.0.1", self.panel_port))
        with tracker, panel:
            while True:
                command = tracker.recv(4096)
                if not command:
                    return
                panel.sendall(command)
                if command == b"q\n":
                    with self.lock:
                        self.exchanges.append((command, b""))
                    continue
                answer = panel.recv(4096)
                with self.lock:
                    self.exchanges.append((command, answer))
                tracker.sendall(answer)

    def recorded(self):
        with self.lock:
            return list(self.exchanges)

    def close(self):
        self.listener.close()


# --- gpredict's window -------------------------------------------------------------------


def find(root, role, name=None):
    for node in walk(root):
        if node.getRole() == role and (name is None or node.name == name):
            return node
    return None


def click_at(node):
    """A mouse click in the middle of the node: gpredict's module menu opens only on one."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def press(node):
    node.queryAction().doAction(0)


def knob_hz(panel):
    """The frequency a gpredict frequency knob shows: its digit labels, last digit first."""
    digits = [node.name for node in walk(panel)
              if node.getRole() == pyatspi.ROLE_LABEL and node.name in "0123456789 "
              and node.name]
    text = "".join(reversed(digits)).strip()
    return int(text) if text.isdigit() else None


class RadioControl:
    """gpredict's radio controller window, read afresh on every question."""

    def __init__(self, frame):
        downlink = find(frame, pyatspi.ROLE_PANEL, " Downlink ")
        boxes = [node for node in walk(downlink) if node.getRole() == pyatspi.ROLE_FILLER]
        # The satellite's downlink knob, then the Doppler row, then the radio's knob.
        self.satellite_knob = find(boxes[1], pyatspi.ROLE_PANEL)
        self.doppler_row = boxes[2]
        self.radio_knob = find(boxes[3], pyatspi.ROLE_PANEL)

    def satellite_hz(self):
        return knob_hz(self.satellite_knob)

    def radio_hz(self):
        # A knob's digits are labels read one at a time, so a reading across an update can join
        # two figures (...2999 becoming ...3001 read as ...2001). Two readings in a row that agree
        # give the figure; None when they do not.
        first, second = knob_hz(self.radio_knob), knob_hz(self.radio_knob)
        if None in (first, second) or abs(first - second) > FIGURE_TOLERANCE_HZ:
            return None
        return second

    def doppler_hz(self):
        for node in walk(self.doppler_row):
            match = re.fullmatch(r"(-?\d+) Hz", node.name or "")
            if match:
                return int(match.group(1))
        return None


# --- The test ----------------------------------------------------------------------------


def commands(exchanges, pattern):
    return [(command, answer) for command, answer in exchanges
            if re.fullmatch(pattern, command.decode("latin-1"))]


def check(exchanges, samples, received, log_errors, failures):
    """What the pass showed."""
    expect(received == ["F3", "M0", "M0"],
           f"the receiver got one selection of M0 after F3, not {received}", failures)

    # gpredict signals LOS as it engages below the horizon too: it starts from an elevation of 0.
    signals = [(command, answer) for command, answer in exchanges if command in PASS_SIGNALS]
    expect(signals == [(b"LOS\n", b"RPRT 0\n"), (b"AOS\n", b"RPRT 0\n"), (b"LOS\n", b"RPRT 0\n")],
           f"LOS at engaging, AOS and LOS, each answered RPRT 0: {signals}", failures)

    sets = commands(exchanges, r"F +\d+\n")
    asked = [int(command.split()[1]) for command, _ in sets]
    refused = [answer for _, answer in sets if answer != b"RPRT 0\n"]
    expect(not refused, f"every frequency accepted: {refused}", failures)
    # Each read-back answers the frequency last set.
    last = None
    misread = []
    for command, answer in exchanges:
        if command.startswith(b"F "):
            last = int(command.split()[1])
        elif command == b"f\n" and last is not None and answer != b"%d\n" % last:
            misread.append((last, answer))
    expect(not misread, f"{len(misread)} read-backs answered other than set: {misread[:3]}",
           failures)
    expect(len(asked) > 20, f"gpredict kept tuning: {len(asked)} frequencies", failures)
    # gpredict sets again only what differs from the frequency it read back: a read-back other
    # than the one asked for has it send the same frequency every second.
    repeated = [hz for hz, following in zip(asked, asked[1:]) if hz == following]
    expect(not repeated, f"{len(repeated)} frequencies sent again unchanged: {repeated[:3]}",
           failures)
    # Above the horizon the satellite approaches, passes and recedes: the Doppler falls through
    # zero, and so does each frequency sent.
    signals = [k for k, (command, _) in enumerate(exchanges) if command in PASS_SIGNALS]
    in_pass = [int(command.split()[1]) for command, _ in exchanges[signals[-2]:signals[-1]]
               if command.startswith(b"F ")] if len(signals) >= 2 else []
    expect(in_pass and max(in_pass) - DOWNLINK_HZ > 2000 and DOWNLINK_HZ - min(in_pass) > 2000,
           f"the frequencies of the pass span the Doppler: {in_pass[:1]}..{in_pass[-1:]}",
           failures)
    rises = [(a, b) for a, b in zip(in_pass, in_pass[1:]) if b - a > DOPPLER_WAVER_HZ]
    expect(not rises, f"the frequency sent during the pass only falls (but for wavering within "
           f"{DOPPLER_WAVER_HZ} Hz); it rose {rises[:5]}",
           failures)

    downlinks = sorted({hz for hz, _, _ in samples if hz is not None})
    expect(downlinks == [DOWNLINK_HZ],
           f"gpredict's downlink figure stays {DOWNLINK_HZ}: {downlinks}", failures)
    read = [(satellite, radio, doppler) for satellite, radio, doppler in samples
            if None not in (satellite, radio, doppler)]
    off = [(radio, doppler) for satellite, radio, doppler in read
           if abs(radio - (satellite + doppler)) > FIGURE_TOLERANCE_HZ]
    expect(len(read) > 20 and not off,
           f"gpredict's radio figure is its downlink and Doppler ({len(read)} samples; "
           f"off: {off[:5]})", failures)
    expect(not log_errors, f"gpredict logged errors: {log_errors}", failures)


def main(panel_program, simulator, label_file):
    for program in ("gpredict", "faketime", "xdotool"):
        if shutil.which(program) is None:
            print(f"SKIPPED: {program} is not installed (Debian package {program})")
            return SKIPPED
    with open(label_file, encoding="utf-8") as labels:
        session = PanelSession("orvento-gpredict-", panel_program, simulator, labels.read(),
                               "[Remote]\nListen=127.0.0.1:0\n")
    relay = None
    with session:
        try:
            session.logs += ["gpredict.out", "home/.config/Gpredict/logs/gpredict.log"]
            work = session.work
            received = session.received
            panel = session.start_panel(QT_QPA_PLATFORM="offscreen")
            panel_port = wait_for(lambda: listening_port(panel.pid), "the panel's remote control")
            relay = Relay(panel_port)

            home = os.path.join(work, "home")
            zenith = time.time() + MINUTES_TO_ZENITH * 60
            gpredict_log = gpredict_home(home, relay.port, zenith)
            tracker_env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                               NO_AT_BRIDGE="0")
            # In a process group of its own, faketime and gpredict end together.
            session.start("faketime", "-f", f"+0 x{SPEED}", "gpredict", log="gpredict.out",
                          env=tracker_env, own_group=True)

            # On a loaded machine the accessibility bus and its registry take a while to answer.
            desktop = pyatspi.Registry.getDesktop(0)
            app = wait_for(lambda: next((a for a in desktop if a is not None
                                         and a.name == "gpredict" and a.childCount > 0), None),
                           "gpredict on the accessibility bus", seconds=90)
            main_window = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "Gpredict: Pass"),
                                   "gpredict's module")

            # The module's menu button stands beside its clock.
            def menu_button():
                nodes = list(walk(main_window))
                for k, node in enumerate(nodes):
                    if node.getRole() == pyatspi.ROLE_LABEL and re.match(r"\d{4}/", node.name):
                        return nodes[k + 1]
                return None

            button = wait_for(menu_button, "the module's menu button")

            # A click that comes before the window is placed opens nothing: click again, seldom
            # enough that a menu on its way is not closed.
            def radio_control_item():
                item = find(app, pyatspi.ROLE_MENU_ITEM, "Radio Control")
                if item is None and time.monotonic() >= clicks[-1] + 2:
                    click_at(button)
                    clicks.append(time.monotonic())
                return item

            clicks = [-math.inf]
            press(wait_for(radio_control_item, "the module menu's Radio Control"))
            frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "Gpredict Radio Control: Pass"),
                             "the radio controller")
            device = find(frame, pyatspi.ROLE_COMBO_BOX, "Orvento")
            if device is None:
                raise AssertionError("the radio controller does not offer the radio Orvento")
            control = RadioControl(frame)
            # Tune to the transponder's downlink, then track the satellite, then engage the radio.
            press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "T"))
            wait_for(lambda: control.satellite_hz() == DOWNLINK_HZ, "the downlink tuned")
            press(find(frame, pyatspi.ROLE_TOGGLE_BUTTON, "Track"))
            press(find(frame, pyatspi.ROLE_TOGGLE_BUTTON, "Engage"))
            wait_for(lambda: relay.recorded(), "gpredict's first command")
            if any(command == b"AOS\n" for command, _ in relay.recorded()):
                raise AssertionError("the satellite rose before the radio was engaged")

            # Through the pass, reading gpredict's window as it goes, until it signals LOS after AOS.
            samples = []

            def pass_over():
                samples.append((control.satellite_hz(), control.radio_hz(), control.doppler_hz()))
                signals = [command for command, _ in relay.recorded() if command in PASS_SIGNALS]
                return signals[-2:] == [b"AOS\n", b"LOS\n"]

            wait_for(pass_over, "the satellite's pass (LOS)",
                     seconds=MINUTES_TO_ZENITH * 60 / SPEED * 2)
            press(find(frame, pyatspi.ROLE_TOGGLE_BUTTON, "Engage"))
            wait_for(lambda: relay.recorded()[-1][0] == b"q\n", "gpredict letting the radio go")

            with open(gpredict_log, encoding="utf-8", errors="replace") as log:
                log_errors = [row.strip() for row in log if row.split("|")[1:2] == ["1"]]
            exchanges = relay.recorded()
            failures = []
            check(exchanges, samples, received(), log_errors, failures)
            asked = [int(command.split()[1]) for command, _ in commands(exchanges, r"F +\d+\n")]
            print(f"gpredict: {len(exchanges)} commands, {len(asked)} frequencies set from "
                  f"{asked[:1]} to {asked[-1:]}; its downlink figure showed "
                  f"{sorted({hz for hz, _, _ in samples})} in {len(samples)} readings; "
                  f"the receiver got {received()}")
            for command, answer in exchanges[:4]:
                print(f"  {command!r} -> {answer!r}")
            for failure in failures:
                print("FAIL:", failure, file=sys.stderr)
            if not failures:
                print("gpredict tracked the pass on the panel")
            return 1 if failures else 0
        except AssertionError:
            if relay:
                print(f"--- exchanges: {relay.recorded()[-20:]}", file=sys.stderr)
            raise
        finally:
            if relay:
                relay.close()

if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
