"""The window "main" and the command bridge between its page and the back end."""

import struct
import unittest

from harness import App, DisplayTestCase, fresh_dir, make_text_pdf, run_driver, sha256


def pattern(size, seed):
    return bytes((i * 131 + seed) & 0xFF for i in range(size))


class BridgeTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app = App(cls.display, fresh_dir("homes", "bridge")).start()

    def test_window_main_shows_the_embedded_page(self):
        app = self.app
        self.assertEqual(app.driver.current_url, "quorvane://app/index.html")
        self.assertEqual(app.driver.title, "Quorvane PDF")
        self.assertEqual(app.shell("plugin:window|title"), {"ok": "Quorvane PDF"})
        # First start: 1320 x 880, centred on the 1920 x 1200 screen.
        self.assertEqual(app.driver.get_window_size(), {"width": 1320, "height": 880})
        self.assertEqual(app.driver.get_window_position(), {"x": 300, "y": 160})
        # The real interface: its home screen is up.
        app.wait_for("document.querySelector('[data-home]:not([data-home=loading])') !== null")
        app.js("return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))")
        shot = app.screenshot("window-main")
        png = shot.read_bytes()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", png[16:24]), (1320, 880))

    def test_window_cannot_be_made_smaller_than_720_by_480(self):
        driver = self.app.driver
        try:
            driver.set_window_size(500, 300)
            self.assertEqual(driver.get_window_size(), {"width": 720, "height": 480})
        finally:
            driver.set_window_size(1320, 880)

    def test_command_error_reaches_the_page_with_its_code(self):
        self.assertEqual(self.app.call("pdf_state", {"doc": 4242}),
                         {"err": {"code": "DOCUMENT_NOT_FOUND", "message": "DOCUMENT_NOT_FOUND"}})
        reply = self.app.call("pdf_open", {"path": "/nonexistent/missing.pdf", "password": None})
        self.assertEqual(reply["err"]["code"], "FILE_NOT_FOUND")

    def test_shell_argument_errors_arrive_as_plain_text(self):
        cases = [
            ("cmd", "pdf_close", {},
             "invalid args `doc` for command `pdf_close`: command pdf_close missing required key doc"),
            ("cmd", "pdf_state", {"doc": "1"},
             'invalid args `doc` for command `pdf_state`: invalid type: string "1", expected u32'),
            ("cmd", "PDF_OPEN", {}, "Command PDF_OPEN not found"),
            ("cmd", "pdf_open ", {}, "Command pdf_open  not found"),
            ("shell", "plugin:window|set_title", {"title": 5},
             "invalid args `title` for command `plugin:window|set_title`: invalid type: integer `5`, expected a string"),
            ("shell", "plugin:dialog|open", {"filters": [{"name": "PDF", "extensions": "pdf"}]},
             "invalid args `filters` for command `plugin:dialog|open`: invalid type: sequence, "
             "expected a list of {name, extensions}"),
            ("shell", "plugin:dialog|message", {"title": "No text"},
             "invalid args `message` for command `plugin:dialog|message`: "
             "command plugin:dialog|message missing required key message"),
            ("shell", "plugin:opener|open_url", {"url": None},
             "invalid args `url` for command `plugin:opener|open_url`: "
             "invalid type: null, expected a string"),
        ]
        for kind, name, args, text in cases:
            with self.subTest(name=name):
                call = self.app.call if kind == "cmd" else self.app.shell
                self.assertEqual(call(name, args), {"err": text})

    def test_raw_bytes_arrive_exactly(self):
        mib = 1024 * 1024
        # (size, seed, size of the caller's buffer or None for a fresh one)
        cases = [(0, 1, None), (1, 2, None), (4097, 3, 8192), (8 * mib, 4, 8 * mib), (3 * mib, 5, mib)]
        for size, seed, into in cases:
            with self.subTest(size=size, into=into):
                reply = self.app.hook("bytes", {"size": size, "seed": seed}, into=into)
                self.assertEqual(reply["bytes"]["length"], size)
                self.assertEqual(reply["bytes"]["sha256"], sha256(pattern(size, seed)))
                # The caller's buffer is used exactly when it is large enough.
                self.assertEqual(reply["bytes"]["intoUsed"], into is not None and into >= size)

    def test_render_bytes_arrive_exactly_as_the_driver_gets_them(self):
        home = fresh_dir("homes", "bridge-render")
        pdf = make_text_pdf(home / "page.pdf", [["Quorvane PDF render", "through the raw-byte path"]])
        renders = [{"page": 0, "scale": 0.4, "format": "rgba"},
                   {"page": 0, "scale": 2.0, "format": "rgba"},  # 1224 x 1584: about 7.8 MB
                   {"page": 0, "scale": 1.0, "format": "png"}]
        bytes_dir = fresh_dir("homes", "bridge-render", "bytes")
        run_driver([{"id": 0, "cmd": "pdf_open", "args": {"path": str(pdf)}}] +
                   [{"id": i + 1, "cmd": "pdf_render", "args": {"doc": 1, **r}} for i, r in enumerate(renders)],
                   home, bytes_dir)
        expected = [(bytes_dir / f"{i + 1}.bin").read_bytes() for i in range(len(renders))]
        self.assertEqual(struct.unpack("<II", expected[1][:8]), (1224, 1584))

        doc = self.app.call("pdf_open", {"path": str(pdf), "password": None})["ok"]["id"]
        try:
            for render, data in zip(renders, expected):
                with self.subTest(**render):
                    reply = self.app.call("pdf_render", {"doc": doc, **render})
                    self.assertEqual(reply["bytes"]["length"], len(data))
                    self.assertEqual(reply["bytes"]["sha256"], sha256(data))
            # The small render drawn on a canvas over the page, for the screenshot.
            self.app.js_async("""
                const [doc, done] = arguments;
                window.quorvane.invoke("pdf_render", {doc, page: 0, scale: 0.4, format: "rgba"}).then((bytes) => {
                  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
                  const [width, height] = [view.getUint32(0, true), view.getUint32(4, true)];
                  const canvas = document.createElement("canvas");
                  Object.assign(canvas, {id: "render-check", width, height});
                  canvas.style.cssText = "position:fixed;left:16px;bottom:16px;z-index:9999";
                  document.body.appendChild(canvas);
                  const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset + 8, width * height * 4);
                  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
                  requestAnimationFrame(() => done(true));
                });
            """, doc)
            self.app.screenshot("window-main-render")
            self.app.js("document.getElementById('render-check').remove()")
        finally:
            self.app.call("pdf_close", {"doc": doc})

    def test_concurrent_raw_replies_each_reach_their_own_call(self):
        results = self.app.js_async("""
            const done = arguments[arguments.length - 1];
            const sizes = [65536, 1, 2000000, 70000, 5, 1048576, 300, 4096];
            Promise.all(sizes.map((size, seed) =>
                window.quorvane.automationCall("bytes", {size, seed}).then(async (bytes) => {
                  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
                  return [size, seed, Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("")];
                }))).then(done, (error) => done(String(error)));
        """)
        self.assertIsInstance(results, list)
        for size, seed, digest in results:
            self.assertEqual(digest, sha256(pattern(size, seed)), (size, seed))

    def test_channel_delivers_1000_events_in_order(self):
        events = self.app.js_async("""
            const done = arguments[arguments.length - 1];
            const seen = [];
            const channel = window.quorvane.eventChannel((event) => {
              seen.push(event);
              if (event.type === "done") { channel.close(); done(seen); }
            });
            window.quorvane.automationCall("channel", {onEvent: channel, count: 1000})
              .catch((error) => done(["call failed", error]));
        """)
        expected = [{"type": "progress", "done": i, "total": 1000} for i in range(1, 1001)]
        self.assertEqual(events, expected + [{"type": "done"}])

    def test_search_events_reach_the_page_as_the_driver_sees_them(self):
        home = fresh_dir("homes", "bridge-search")
        pages = [[f"Page {p} has a needle", "and another needle here", "and none"] for p in range(9)]
        pdf = make_text_pdf(home / "needles.pdf", pages)
        search_args = {"query": "needle", "options": {"matchCase": False}, "fromPage": 4}

        lines = run_driver([{"id": 1, "cmd": "pdf_open", "args": {"path": str(pdf)}},
                            {"id": 2, "cmd": "pdf_search_start",
                             "args": {"doc": 1, **search_args, "onEvent": {"__channel": 1}}},
                            {"cmd": "@wait", "args": {"channel": 1}}], home)
        driver_events = [line["event"] for line in lines if line.get("channel") == 1]

        page_events = self.app.js_async("""
            const [path, args, done] = arguments;
            const api = window.quorvane;
            (async () => {
              const state = await api.invoke("pdf_open", {path, password: null});
              const events = [];
              const finished = new Promise((resolve) => {
                const channel = api.eventChannel((event) => {
                  events.push(event);
                  if (["done", "failed", "cancelled"].includes(event.type)) { channel.close(); resolve(); }
                });
                api.invoke("pdf_search_start", {doc: state.id, ...args, onEvent: channel});
              });
              await finished;
              await api.invoke("pdf_close", {doc: state.id});
              return events;
            })().then(done, (error) => done({failed: error}));
        """, str(pdf), search_args)
        self.assertEqual(driver_events[-1], {"type": "done", "totalHits": 18, "truncated": False})
        self.assertEqual(page_events, driver_events)

    def test_channel_argument_of_the_wrong_form_is_a_text_error(self):
        reply = self.app.hook("channel", {"onEvent": 7, "count": 1})
        self.assertEqual(reply, {"err": "invalid args `onEvent` for command `channel`: "
                                        "invalid type: integer `7`, expected a channel {\"__channel\": N}"})


if __name__ == "__main__":
    unittest.main()
