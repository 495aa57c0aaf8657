// What the page's tests share: a static server on 127.0.0.1 for the built
// page, the system's headless Chromium through puppeteer-core (no browser
// of its own), keys sent as a browser sends them, the page's log, and the
// pictures on both sides (the native game's BMP screenshots, the canvas).
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { spawn } = require("child_process");
const puppeteer = require("puppeteer-core");

const TYPES = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".rec": "text/plain",
};

// Serves `roots` ({url prefix: folder}) on 127.0.0.1 at a free port.
async function serve(roots) {
  const server = http.createServer((request, answer) => {
    const url = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    for (const [prefix, folder] of Object.entries(roots)) {
      if (!url.startsWith(prefix)) {
        continue;
      }
      const file = path.join(folder, url.slice(prefix.length) || "index.html");
      if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        break;
      }
      answer.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
      fs.createReadStream(file).pipe(answer);
      return;
    }
    answer.writeHead(404);
    answer.end();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  server.address_text = "http://127.0.0.1:" + server.address().port;
  return server;
}

// The flags every run of the browser takes; --no-sandbox only as root,
// where Chromium's sandbox cannot start.
function chromiumFlags() {
  const flags = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run", "--disable-renderer-backgrounding",
    "--disable-background-timer-throttling", "--disable-backgrounding-occluded-windows"];
  if (typeof process.getuid === "function" && process.getuid() === 0) {
    flags.push("--no-sandbox");
  }
  return flags;
}

function chromiumPath() {
  for (const folder of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(folder, name);
      if (fs.existsSync(file)) {
        return file;
      }
    }
  }
  return "/usr/bin/chromium";
}

// A browser with a profile of its own (a fresh one is an empty IndexedDB).
async function browserStart(profile) {
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), "vrnh-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, userDataDir, args: chromiumFlags(),
    defaultViewport: { width: 1400, height: 1000 },
  });
  browser.vrnhProfile = userDataDir;
  return browser;
}

async function open(browser, address, query) {
  const page = await browser.newPage();
  page.vrnhErrors = [];
  page.on("pageerror", (error) => page.vrnhErrors.push(error.message));
  await page.goto(address + "/index.html" + query);
  await page.waitForFunction(() => typeof Module !== "undefined" && Array.isArray(Module.vrnhLog));
  page.vrnhCdp = await page.createCDPSession();
  return page;
}

const log = (page) => page.evaluate(() => Module.vrnhLog.slice());

// Waits for a line matching `pattern` from line `from` on; its index.
async function waitLine(page, pattern, from = 0, seconds = 20) {
  const found = await page.waitForFunction(
    (source, start) => {
      const re = new RegExp(source);
      const lines = Module.vrnhLog;
      for (let i = start; i < lines.length; i++) {
        if (re.test(lines[i])) {
          return i + 1;
        }
      }
      return 0;
    },
    { timeout: seconds * 1000, polling: 10 }, pattern.source, from).catch(async (error) => {
    const lines = await page.evaluate(() => Module.vrnhLog.slice(-12)).catch(() => []);
    throw new Error("no line " + pattern + " after line " + from + " in " + seconds +
      " s; the log ends:\n  " + lines.join("\n  ") + "\n" + error.message);
  });
  return (await found.jsonValue()) - 1;
}

const mark = (page) => page.evaluate(() => Module.vrnhLog.length);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What Chromium sends for the key at `code`: its key text, its Windows key
// code and where it sits (3: the keypad).
const KEYS = {
  Enter: ["Enter", 13, 0], Escape: ["Escape", 27, 0], F12: ["F12", 123, 0], Space: [" ", 32, 0],
  Numpad1: ["1", 97, 3], Numpad2: ["2", 98, 3], Numpad3: ["3", 99, 3], Numpad4: ["4", 100, 3],
  Numpad5: ["5", 101, 3], Numpad6: ["6", 102, 3],
};

async function keyEvent(page, type, code) {
  const [key, vk, location] = KEYS[code];
  await page.vrnhCdp.send("Input.dispatchKeyEvent", {
    type, code, key, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk, location,
  });
}

async function press(page, code, hold = 40) {
  await keyEvent(page, "keyDown", code);
  await sleep(hold);
  await keyEvent(page, "keyUp", code);
}

// A click at logical (x, y) of a window of scale k.
async function click(page, x, y, k, button = "left") {
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return [r.left, r.top];
  });
  await page.mouse.click(box[0] + x * k + k / 2, box[1] + y * k + k / 2, { button, delay: 40 });
}

async function readFile(page, file) {
  const text = await page.evaluate((f) => {
    try {
      const bytes = Module.FS.readFile(f);
      let s = "";
      for (let i = 0; i < bytes.length; i += 8192) {
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      return btoa(s);
    } catch (error) {
      return null;
    }
  }, file);
  return text === null ? null : Buffer.from(text, "base64");
}

// ------------------------------------------------------------- pictures

// An 8-bit BMP as SDL 1.2 writes it: {width, height, rgb}.
function bmpPixels(data) {
  if (data.length < 54 || data.toString("latin1", 0, 2) !== "BM") {
    throw new Error("not a BMP file");
  }
  const offset = data.readUInt32LE(10), header = data.readUInt32LE(14);
  const width = data.readInt32LE(18), height = data.readInt32LE(22);
  if (data.readUInt16LE(28) !== 8) {
    throw new Error("not an 8-bit BMP");
  }
  const colours = data.readUInt32LE(46) || 256;
  const palette = 14 + header;
  const row = (width + 3) & ~3;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    const from = offset + (height - 1 - y) * row;
    for (let x = 0; x < width; x++) {
      const index = data[from + x];
      if (index >= colours) {
        throw new Error("a pixel outside the palette");
      }
      const p = palette + 4 * index;
      rgb[3 * (y * width + x)] = data[p + 2];
      rgb[3 * (y * width + x) + 1] = data[p + 1];
      rgb[3 * (y * width + x) + 2] = data[p];
    }
  }
  return { width, height, rgb };
}

// The canvas as Chromium encodes it (toDataURL): 8-bit RGBA or RGB.
function pngPixels(data) {
  let at = 8, width = 0, height = 0, channels = 4;
  const parts = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at), type = data.toString("latin1", at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 6 && body[9] !== 2) || body[12] !== 0) {
        throw new Error("an unexpected PNG form");
      }
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      parts.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = value;
      if (filter === 1) {
        v += a;
      } else if (filter === 2) {
        v += b;
      } else if (filter === 3) {
        v += (a + b) >> 1;
      } else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) {
    out.copy(rgb, 3 * i, channels * i, channels * i + 3);
  }
  return { width, height, rgb };
}

// How many pixels of two pictures differ; all of them when the sizes do.
function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return Math.max(a.width * a.height, b.width * b.height);
  }
  let count = 0;
  for (let i = 0; i < a.width * a.height; i++) {
    if (a.rgb[3 * i] !== b.rgb[3 * i] || a.rgb[3 * i + 1] !== b.rgb[3 * i + 1] ||
        a.rgb[3 * i + 2] !== b.rgb[3 * i + 2]) {
      count++;
    }
  }
  return count;
}

// A log's lines as the recorded games compare them: addresses are alike
// whatever their value, the replay's own lines are left out.
function comparable(lines) {
  return lines.map((line) => line.replace(/\b0x[0-9a-f]+\b/g, "0x..."))
    .filter((line) => !line.includes("[module=replay]"));
}


// ------------------------------------------------------------ the native game

function ended(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve(child.exitCode);
    } else {
      child.on("exit", (code) => resolve(code));
    }
  });
}

// An X server of its own (Xvfb picks a free display number), so that the
// native game's screenshots are those of a real window: under SDL's dummy
// driver the library draws its own pointer into the window surface.
// `children` keeps what was started, to end it however the run ends.
function xvfbStart(children) {
  return new Promise((resolve, reject) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1400x1000x24", "-noreset",
      "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    children.push(server);
    let text = "";
    server.stdio[3].on("data", (data) => {
      text += data.toString();
      if (text.includes("\n")) {
        server.vrnhDisplay = ":" + text.trim();
        resolve(server);
      }
    });
    server.on("error", reject);
    server.on("exit", () => reject(new Error("Xvfb ended at its start")));
  });
}

// A recording replayed by the native game `binary` in a window, in the
// folder `work` (made, with the shipped data of `source`), with the
// switches it was recorded with; `wrap` (a shell command around "$0" "$@",
// optional) runs it. {status, out} once it ended.
async function nativeReplay(binary, source, recording, work, children, wrap = null) {
  fs.mkdirSync(path.join(work, "saves"), { recursive: true });
  fs.symlinkSync(path.join(source, "data"), path.join(work, "data"));
  fs.writeFileSync(path.join(work, "replay.rec"), recording);
  const switches = recording.toString("latin1").split("\n")[1].split(/\s+/).slice(1).filter((w) => w);
  const x = await xvfbStart(children);
  const environment = { ...process.env, DISPLAY: x.vrnhDisplay, SDL_AUDIODRIVER: "dummy",
    VRNH_REPLAY: path.join(work, "replay.rec") };
  delete environment.SDL_VIDEODRIVER;
  const game = wrap === null
    ? spawn(binary, switches, { cwd: work, env: environment, stdio: ["ignore", "pipe", "pipe"] })
    : spawn("sh", ["-c", wrap, binary, ...switches], { cwd: work, env: environment, stdio: ["ignore", "pipe", "pipe"] });
  children.push(game);
  let out = "";
  game.stdout.on("data", (d) => { out += d.toString("latin1"); });
  game.stderr.on("data", (d) => { out += d.toString("latin1"); });
  const timer = setTimeout(() => game.kill("SIGKILL"), 120000);
  const status = await ended(game);
  clearTimeout(timer);
  x.kill("SIGTERM");
  await ended(x);
  return { status, out };
}

module.exports = {
  nativeReplay,
  serve, browserStart, open, log, waitLine, mark, sleep, press, keyEvent, click, readFile,
  bmpPixels, pngPixels, differingPixels, comparable,
};
