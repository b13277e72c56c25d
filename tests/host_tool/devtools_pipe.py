"""Headless Chromium driven over the DevTools protocol on a pipe
(--remote-debugging-pipe: commands in on file descriptor 3, answers out on 4,
each a JSON text ended by a NUL byte). A pipe rather than a port: no port to
share with the other programs of this machine, no WebSocket package, no
driver whose version must match the browser's. The pages forbid scripts, so
what is read of them is read from here, through Runtime.evaluate, which the
page's Content-Security-Policy does not govern."""
import base64
import json
import os
import subprocess
import tempfile


class Browser:
    """One Chromium with one tab."""

    def __init__(self, command):
        """command(profile, arguments): the browser's command line
        (report_test.chromium_command)."""
        self.profile = tempfile.TemporaryDirectory()
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        command = command(self.profile.name, ["--hide-scrollbars", "--remote-debugging-pipe"])
        # The shell puts the pipe's ends where Chromium looks for them.
        self.process = subprocess.Popen(
            ["/bin/sh", "-c", 'exec "$@" 3<&%d 4>&%d' % (commands_read, answers_write), "sh"] + command,
            pass_fds=(commands_read, answers_write), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(answers_write)
        self.buffer = b""
        self.events = []
        self.next_id = 0
        self.session = None
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Page.enable")

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except (OSError, AssertionError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)
        self.profile.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                raise AssertionError("chromium ended (exit code %s)" % self.process.poll())
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=True, **params):
        """The result of one command, in the tab's session unless told;
        the events that came before it are kept for wait()."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise AssertionError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            self.events.append(answer)

    def wait(self, event):
        """Waits for the event (kept or to come), and forgets the others."""
        while True:
            while self.events:
                if self.events.pop(0).get("method") == event:
                    return
            self.events.append(self._message())

    def open(self, url, width, height=800):
        """Loads the page in a window of this size, to its load event."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)
        self.events = []
        self.call("Page.navigate", url=url)
        self.wait("Page.loadEventFired")

    def value(self, expression):
        """The value of a JavaScript expression evaluated in the page."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise AssertionError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def pdf(self, path):
        """The page printed as its stylesheet's @page asks (A4 otherwise), backgrounds included."""
        result = self.call("Page.printToPDF", paperWidth=210 / 25.4, paperHeight=297 / 25.4,
                           preferCSSPageSize=True, printBackground=True)
        with open(path, "wb") as file:
            file.write(base64.b64decode(result["data"]))
