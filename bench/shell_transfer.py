"""Transfer benchmark of the desktop shell's raw-byte path: from the page's
call to a typed array holding every byte of the reply.

Runs the real window under Xvfb through WebKitWebDriver (see bench/run-shell-transfer).
The reply comes from the automation hook "bytes" (a buffer prepared once and
answered from a worker thread, as the engine answers renders), so the figures
are those of the transfer alone: copy into shared memory, the user message to
the web process, the copy into the page's array and the promise.
"""

import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "shell" / "tests" / "e2e"))
from harness import App, Display, fresh_dir, make_text_pdf  # noqa: E402

MIB = 1024 * 1024
ROUNDS = 15
CALLS_PER_ROUND = 10

# Mean milliseconds per call of each round; `into` reuses one destination array.
MEASURE = """
const [size, rounds, calls, reuse, done] = arguments;
const api = window.quorvane;
const into = reuse ? new Uint8Array(size) : undefined;
(async () => {
  const options = reuse ? {into} : {};
  const first = await api.automationCall("bytes", {size, seed: 1}, options);  // prepares the buffer
  if (first.length !== size) throw "wrong length " + first.length;
  const means = [];
  for (let r = 0; r < rounds; ++r) {
    const start = performance.now();
    for (let c = 0; c < calls; ++c) await api.automationCall("bytes", {size, seed: 1}, options);
    means.push((performance.now() - start) / calls);
  }
  // The last reply must still be exact.
  const last = await api.automationCall("bytes", {size, seed: 1}, options);
  for (let i = 0; i < size; i += 4093) if (last[i] !== ((i * 131 + 1) & 255)) throw "byte " + i + " differs";
  return means;
})().then(done, (error) => done("failed: " + error));
"""

# A cached render of a Letter page at scale 2 (1224 x 1584 RGBA, 7.4 MiB):
# the engine answers from its render cache, so this is transfer plus a job.
RENDER = """
const [path, rounds, calls, done] = arguments;
const api = window.quorvane;
(async () => {
  const doc = (await api.invoke("pdf_open", {path, password: null})).id;
  const args = {doc, page: 0, scale: 2, format: "rgba"};
  const into = new Uint8Array(8 * 1024 * 1024);
  const first = await api.invoke("pdf_render", args, {into});
  const means = [];
  for (let r = 0; r < rounds; ++r) {
    const start = performance.now();
    for (let c = 0; c < calls; ++c) await api.invoke("pdf_render", args, {into});
    means.push((performance.now() - start) / calls);
  }
  await api.invoke("pdf_close", {doc});
  return [first.length, means];
})().then(done, (error) => done("failed: " + JSON.stringify(error)));
"""

JSON_ROUND_TRIP = """
const [rounds, calls, done] = arguments;
(async () => {
  const means = [];
  for (let r = 0; r < rounds; ++r) {
    const start = performance.now();
    for (let c = 0; c < calls; ++c) await window.quorvane.invoke("app_info");
    means.push((performance.now() - start) / calls);
  }
  return means;
})().then(done, (error) => done("failed: " + error));
"""


def main():
    display = Display().start()
    home = fresh_dir("homes", "bench-transfer")
    pdf = make_text_pdf(home / "page.pdf", [["A page rendered again and again"]])
    app = App(display, home).start()
    try:
        rows = []
        means = app.js_async(JSON_ROUND_TRIP, ROUNDS, CALLS_PER_ROUND)
        rows.append(("JSON reply (app_info)", "-", statistics.median(means), None))
        for size, reuse in [(MIB, True), (8 * MIB, True), (8 * MIB, False), (32 * MIB, True)]:
            means = app.js_async(MEASURE, size, ROUNDS, CALLS_PER_ROUND, reuse)
            if isinstance(means, str):
                raise SystemExit(means)
            median = statistics.median(means)
            rows.append((f"{size // MIB} MiB raw reply", "reused array" if reuse else "new array each call",
                         median, size / (median / 1000) / 1e9))
        answer = app.js_async(RENDER, str(pdf), ROUNDS, CALLS_PER_ROUND)
        if isinstance(answer, str):
            raise SystemExit(answer)
        length, means = answer
        median = statistics.median(means)
        rows.append((f"pdf_render {length / MIB:.1f} MiB", "reused array", median, length / (median / 1000) / 1e9))
        print(f"{'reply':<24} {'destination':<22} {'ms per call':>12} {'GB/s':>7}")
        for name, destination, ms, rate in rows:
            print(f"{name:<24} {destination:<22} {ms:>12.2f} {'' if rate is None else f'{rate:>7.2f}'}")
        print(f"(median of {ROUNDS} rounds of {CALLS_PER_ROUND} calls; goal: 8 MiB in under 8 ms, 1 GB/s)")
    finally:
        app.quit()
        display.stop()


if __name__ == "__main__":
    main()
