// The shell's test page: shows that the bridge works and keeps what it saw
// where end-to-end tests can read it.
import * as bridge from "/bridge.js";

window.quorvane = bridge;
window.cspViolations = [];
window.openedFiles = [];

document.addEventListener("securitypolicyviolation", (event) => {
  window.cspViolations.push({ directive: event.violatedDirective, blocked: event.blockedURI });
});

async function takeOpenedFiles(reason) {
  try {
    const paths = await bridge.invoke("opened_files_take");
    window.openedFiles.push({ reason, paths });
  } catch (error) {
    window.openedFiles.push({ reason, error });
  }
}

// Draws an RGBA reply ([u32 width][u32 height][pixels]) on the canvas.
window.drawRgba = (bytes) => {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(0, true);
  const height = view.getUint32(4, true);
  const canvas = document.getElementById("page");
  canvas.width = width;
  canvas.height = height;
  const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset + 8, width * height * 4);
  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
};

bridge.listen("pdf://opened-files", () => takeOpenedFiles("event"));
await takeOpenedFiles("start");
document.getElementById("status").textContent = "Bridge ready";
window.bridgeReady = true;
