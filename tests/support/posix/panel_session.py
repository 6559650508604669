"""The built panel run as a user runs it, for the tests that drive it from outside.

A folder of the session's own holds a copy of the panel with its channel-label file, the
panel's settings with COM1 on a receiver simulator, and every log; the programs started in
the session end with it, and its folder goes.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def wait_for(condition, what, seconds=30):
    """Looks at the condition every 50 ms until it gives a true value, which is returned."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def walk(node):
    """An accessible node and every node below it."""
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def expect(condition, message, failures):
    if not condition:
        failures.append(message)


class PanelSession:
    def __init__(self, prefix, panel_program, simulator, labels, settings=""):
        """labels: the channel-label file's text; settings: more lines for the settings file."""
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.children = []
        self.logs = ["panel.log", "receiver.log"]
        folder = os.path.join(self.work, "program")
        os.makedirs(folder)
        # A program folder of its own, so that its label file is the one found first.
        self.program = os.path.join(folder, "Orvento")
        shutil.copy(panel_program, self.program)
        with open(os.path.join(folder, "Orvento.dat"), "w", encoding="utf-8") as label_file:
            label_file.write(labels)
        config = os.path.join(self.work, "config", "Orvento")
        os.makedirs(config)
        line = os.path.join(self.work, "COM1")
        with open(os.path.join(config, "Orvento.conf"), "w", encoding="utf-8") as file:
            file.write(f"[Ports]\nCOM1={line}\n{settings}")
        self._receiver_log = os.path.join(self.work, "receiver.log")
        self.start(simulator, "--link", line, log="receiver.log")
        wait_for(lambda: os.path.exists(line), "the receiver simulator")

    def received(self):
        """The commands the receiver got, in order."""
        with open(self._receiver_log, encoding="utf-8") as log:
            return [row.split()[0] for row in log if row[:1] in ("F", "M")]

    def start(self, *command, log, env=None, own_group=False):
        """A program of the session, its output in the log of that name."""
        with open(os.path.join(self.work, log), "w") as output:
            child = subprocess.Popen(list(command), env=env, stdout=output,
                                     stderr=subprocess.STDOUT, start_new_session=own_group)
        self.children.append(child)
        return child

    def start_panel(self, **environment):
        """The panel with the session's settings, once it has tuned its receiver to F3."""
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0",
                   **environment)
        panel = self.start(self.program, log="panel.log", env=env)
        wait_for(lambda: self.received()[:1] == ["F3"], "the panel's first command")
        return panel

    def print_logs(self):
        for name in self.logs:
            path = os.path.join(self.work, name)
            if os.path.exists(path):
                print(f"--- {name}", file=sys.stderr)
                with open(path, encoding="utf-8", errors="replace") as log:
                    sys.stderr.write(log.read()[-20000:])

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if kind is AssertionError:
            self.print_logs()
        for child in reversed(self.children):
            # A program in a group of its own ends with the programs it started.
            if child.poll() is not None:
                continue
            if os.getpgid(child.pid) == child.pid:
                os.killpg(child.pid, signal.SIGTERM)
            else:
                child.send_signal(signal.SIGTERM)
            try:
                child.wait(timeout=20)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(self.work, ignore_errors=True)
        return False
