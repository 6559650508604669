"""QEMU's control socket (QMP), as the guests' host sides (scripts/lib/guest-host,
scripts/lib/station-guest) use it: commands and their replies, and the events it reports."""
import json
import socket
import threading
import time


class Control:
    def __init__(self, path, qemu):
        """Connects to the socket at path, which QEMU (the Popen qemu) makes as it starts."""
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                if qemu.poll() is not None or time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.changed = threading.Condition()
        self.replies = []
        self.events = []
        threading.Thread(target=self.read, daemon=True).start()
        self.call("qmp_capabilities")

    def read(self):
        for line in self.sock.makefile("rb"):
            message = json.loads(line)
            with self.changed:
                if "event" in message:
                    self.events.append(message["event"])
                elif "QMP" not in message:
                    self.replies.append(message)
                self.changed.notify_all()

    def call(self, name, **arguments):
        with self.changed:
            self.sock.sendall((json.dumps({"execute": name, "arguments": arguments}) + "\n").encode())
            self.changed.wait_for(lambda: self.replies, 10)
            return self.replies.pop(0) if self.replies else {"error": "no reply"}

    def wait_event(self, name, deadline_s):
        with self.changed:
            if not self.changed.wait_for(lambda: name in self.events, deadline_s):
                return False
            self.events.remove(name)
            return True
