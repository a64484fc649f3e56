"""Drives the real quorvane-pdf window through Debian's WebKitWebDriver.

Each test module gets its own Xvfb display (picked by Xvfb itself, so modules
run in parallel) and runs inside its own D-Bus session (CTest starts it with
dbus-run-session). The application runs with --automation and private data
folders under the build folder.
"""

import hashlib
import json
import os
import shutil
import subprocess
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.webkitgtk.service import Service

BUILD_DIR = Path(os.environ["QV_BUILD_DIR"])
APP = BUILD_DIR / "quorvane-pdf"
OUTPUT_DIR = BUILD_DIR / "e2e"
SCREENSHOT_DIR = OUTPUT_DIR / "screenshots"
WEBDRIVER = "/usr/bin/WebKitWebDriver"
PRODUCT_NAME = "Quorvane PDF"


class Display:
    """An Xvfb server on a display number it chooses itself."""

    def __init__(self, width=1920, height=1200):
        self.size = (width, height)
        self.process = None
        self.name = None

    def start(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not report a display")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        return self

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process = None


def fresh_dir(*parts):
    path = OUTPUT_DIR.joinpath(*parts)
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


def app_environment(display, home):
    env = {key: value for key, value in os.environ.items() if key != "WAYLAND_DISPLAY"}
    env.update(
        DISPLAY=display.name,
        HOME=str(home),
        XDG_DATA_HOME=str(home / "data"),
        XDG_CACHE_HOME=str(home / "cache"),
        XDG_CONFIG_HOME=str(home / "config"),
        GDK_BACKEND="x11",
        # No GPU under Xvfb: Mesa's software renderer, and no accessibility bus.
        LIBGL_ALWAYS_SOFTWARE="1",
        NO_AT_BRIDGE="1",
        GTK_PRINT_BACKENDS="file",
    )
    return env


# Calls the page's bridge module; raw replies come back as their length and
# SHA-256 so that exactness is checked without shipping megabytes to Python.
CALL_SCRIPT = """
const [kind, name, args, intoSize, done] = arguments;
const api = window.quorvane;
const options = intoSize === null ? {} : {into: new Uint8Array(intoSize)};
const call = kind === "cmd" ? api.invoke(name, args, options)
           : kind === "shell" ? api.shell(name, args)
           : api.automationCall(name, args, options);
call.then(async (value) => {
  if (value instanceof Uint8Array) {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", value));
    const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
    const intoUsed = options.into !== undefined && value.buffer === options.into.buffer;
    done({bytes: {length: value.length, sha256: hex, intoUsed}});
  } else {
    done({ok: value === undefined ? null : value});
  }
}, (error) => done({err: error === undefined ? null : error}));
"""


class App:
    """One run of the application, started and driven by WebKitWebDriver."""

    def __init__(self, display, home, args=(), cwd=None, env=None, program=APP):
        self.display = display
        self.home = Path(home)
        self.program = Path(program)
        self.args = list(args)
        self.cwd = cwd
        self.extra_env = dict(env or {})
        self.service = None
        self.driver = None

    @property
    def env(self):
        return {**app_environment(self.display, self.home), **self.extra_env}

    def start(self):
        log = OUTPUT_DIR / "logs"
        log.mkdir(parents=True, exist_ok=True)
        self.service = Service(WEBDRIVER, env=self.env,
                               log_path=str(log / f"webdriver-{self.home.name}-{time.monotonic_ns()}.log"))
        if self.cwd:
            # WebKitWebDriver starts the program in its own working folder.
            previous = os.getcwd()
            os.chdir(self.cwd)
        try:
            self.service.start()
        finally:
            if self.cwd:
                os.chdir(previous)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = str(self.program)
        options.add_argument("--automation")
        for arg in self.args:
            options.add_argument(arg)
        options.set_capability("browserName", PRODUCT_NAME)
        self.driver = webdriver.Remote(command_executor=self.service.service_url, options=options)
        self.driver.set_script_timeout(30)
        # The interface loads its whole script before it is ready: allow for a busy machine.
        self.wait_for("window.bridgeReady === true", timeout=60.0)
        return self

    def quit(self):
        if self.driver:
            try:
                self.driver.quit()
            finally:
                self.driver = None
                self.service.stop()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args):
        return self.driver.execute_async_script(script, *args)

    def call(self, cmd, args=None, into=None):
        return self.js_async(CALL_SCRIPT, "cmd", cmd, args or {}, into)

    def shell(self, operation, args=None):
        return self.js_async(CALL_SCRIPT, "shell", operation, args or {}, None)

    def hook(self, name, args=None, into=None):
        return self.js_async(CALL_SCRIPT, "automation", name, args or {}, into)

    def wait_for(self, expression, timeout=15.0):
        deadline = time.monotonic() + timeout
        while True:
            value = self.js(f"return ({expression});")
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {expression}")
            time.sleep(0.05)

    def screenshot(self, name):
        SCREENSHOT_DIR.mkdir(parents=True, exist_ok=True)
        path = SCREENSHOT_DIR / f"{name}.png"
        self.driver.save_screenshot(str(path))
        return path


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def name_has_owner(env, name):
    """Whether a process of the D-Bus session holds the name (the application holds its identifier while it runs)."""
    answer = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                             "--object-path", "/org/freedesktop/DBus",
                             "--method", "org.freedesktop.DBus.NameHasOwner", name],
                            env=env, stdout=subprocess.PIPE, check=True, timeout=30)
    return b"true" in answer.stdout


def wait_until(predicate, timeout=15.0, message="condition"):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {message}")
        time.sleep(0.05)


class DisplayTestCase(unittest.TestCase):
    """A test class with one Xvfb display for all its tests; the application a
    class starts as `cls.app` is quit before the display stops."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display().start()

    @classmethod
    def tearDownClass(cls):
        app = getattr(cls, "app", None)
        if app is not None:
            app.quit()
        cls.display.stop()

    def js(self, script, *args):
        return self.app.js(script, *args)


def make_text_pdf(path, page_lines, rotate=0):
    """Writes a PDF with one Letter page per entry of page_lines, each line
    drawn in Helvetica 12 pt from the top left; rotate turns every page
    (/Rotate)."""
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", None, b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"]
    kids = []
    for lines in page_lines:
        text = b"BT /F1 12 Tf 72 720 Td 14 TL " + b"".join(
            b"(" + line.encode("latin-1").replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
            + b") Tj T* " for line in lines) + b"ET"
        objects.append(b"<</Length %d>>stream\n" % len(text) + text + b"\nendstream")
        content = len(objects)
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Rotate %d/Resources<</Font<</F1 3 0 R>>>>"
                       b"/Contents %d 0 R>>" % (rotate, content))
        kids.append(len(objects))
    objects[1] = b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % k for k in kids) + b"]/Count %d>>" % len(kids)
    return write_pdf(path, objects)


def write_pdf(path, objects):
    """Writes objects (bodies of objects 1, 2, …; object 1 the catalog) as a
    PDF file with a cross-reference table."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(bytes(out))
    return path


def run_driver(requests, home, bytes_dir=None):
    """Runs the headless driver quorvane-cmd on request objects with the same
    data folders as an App of that home; returns its output lines, parsed.
    Raw replies are written to bytes_dir/<id>.bin when it is given."""
    env = dict(os.environ, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
               XDG_CACHE_HOME=str(home / "cache"), XDG_CONFIG_HOME=str(home / "config"))
    text = "".join(json.dumps(request) + "\n" for request in requests)
    command = [str(BUILD_DIR / "quorvane-cmd")] + (["--bytes-dir", str(bytes_dir)] if bytes_dir else [])
    done = subprocess.run(command, input=text.encode(), env=env,
                          stdout=subprocess.PIPE, timeout=60, check=True)
    return [json.loads(line) for line in done.stdout.decode().splitlines() if line.strip()]
