#!/usr/bin/env node
// The browser build in the system's headless Chromium, against the native
// game:
//   node tests/web/web_test.js --site DIR --native VRNH --map-tool VRNH_MAP --source REPO
// - a game played on the page at scales 2 and 3 (the menu, the door's
//   stages, a walk onto both levels, the inventory) with F12 at each
//   position, recorded there, is replayed by the native game: every native
//   screenshot equals the canvas at that moment (0 differing pixels) and
//   the two logs are the same line for line;
// - the page's saves outlive a reload (the next screenshot takes the next
//   number); a second tab finds the game running;
// - native recordings replay on the page to their recorded log and last
//   screenshot;
// - the link vrnh-map share prints opens its levels, and a pair check
//   refuses is refused with check's message.
// Prints "web: N passed, N failed"; exit status 0 only when all passed.
"use strict";

const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const page = require("./page");

function options() {
  const given = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i + 1 < argv.length; i += 2) {
    given[argv[i].replace(/^--/, "")] = path.resolve(argv[i + 1]);
  }
  for (const name of ["site", "native", "source", "map-tool"]) {
    if (!given[name]) {
      console.error("usage: web_test.js --site DIR --native VRNH --map-tool VRNH_MAP --source REPO");
      process.exit(2);
    }
  }
  return given;
}

const opts = options();
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vrnh-web-"));
let server = null;
const browsers = [];
const children = [];

function check(condition, text) {
  if (!condition) {
    throw new Error(text);
  }
}

async function browser(profile) {
  const b = await page.browserStart(profile);
  browsers.push(b);
  return b;
}

// A browser closed, its profile removed.
async function done(b) {
  const at = browsers.indexOf(b);
  if (at >= 0) {
    browsers.splice(at, 1);
  }
  await b.close().catch(() => {});
  fs.rmSync(b.vrnhProfile, { recursive: true, force: true });
}

async function closeAll() {
  while (browsers.length > 0) {
    await done(browsers[browsers.length - 1]);
  }
}

// A recording replayed by the native game in a window: its log lines and
// its folder.
async function nativeReplay(recording, name) {
  const work = path.join(scratch, name);
  const run = await page.nativeReplay(opts.native, opts.source, recording, work, children);
  check(run.status === 0, "the native replay ended with status " + run.status + ":\n" + run.out.slice(-2000));
  return { lines: run.out.split("\n").filter((l, i, all) => i < all.length - 1 || l !== ""), work };
}

const FRONT = "Numpad5", BACK = "Numpad2", LEFT = "Numpad1", RIGHT = "Numpad3";
const TURN_LEFT = "Numpad4", TURN_RIGHT = "Numpad6";
const SCENE = /^redrawed SCENE$/;

// The walk of the end-to-end cases: through the doorway north, down to the
// bottom row, east, north into the pit to level 1 and back by its stairs.
const WALK = [FRONT, FRONT, LEFT, RIGHT, RIGHT, TURN_RIGHT, TURN_RIGHT, FRONT]
  .concat(Array(9).fill(FRONT), [FRONT, TURN_LEFT], Array(7).fill(FRONT), [TURN_LEFT],
    Array(8).fill(FRONT), [FRONT, BACK, RIGHT, RIGHT, FRONT]);
// Where a screenshot is taken: after these steps of the walk.
const WALK_SHOTS = new Set([0, 17, 34, 35, 38]);

async function screenshot(p) {
  const from = await page.mark(p);
  await page.press(p, "F12");
  await page.waitLine(p, /screenshot saved \(/, from);
}

// One step: its repaint, then the keypad's going dark on the next.
async function step(p, key) {
  const from = await page.mark(p);
  await page.press(p, key);
  const at = await page.waitLine(p, SCENE, from);
  await page.waitLine(p, SCENE, at + 1);
}

// A game played on the page at scale k, recorded there, every position
// shot; then replayed natively and compared.
async function positions(k) {
  const b = await browser();
  const p = await page.open(b, server.address_text,
    "?args=" + encodeURIComponent("--scale " + k + " --skip-intro --nosound") + "&record&shots");
  await page.waitLine(p, /^redrawed MENU$/);
  await screenshot(p); // the menu
  let from = await page.mark(p);
  await page.press(p, "Enter");
  await page.waitLine(p, /\[module=game\.maze\] module init completed/, from);
  await page.waitLine(p, SCENE, from);
  await page.sleep(400);
  await screenshot(p); // the start of level 0
  // The door's button: the door shuts in four stages, each shot.
  from = await page.mark(p);
  await page.click(p, 168, 73, k);
  for (let stage = 0; stage < 4; stage++) {
    from = (await page.waitLine(p, /\[module=core\.timers\] timer processing$/, from)) + 1;
    from = (await page.waitLine(p, SCENE, from)) + 1;
    await screenshot(p);
  }
  from = await page.mark(p);
  await page.click(p, 175, 81, k); // and opens again
  await page.waitLine(p, /timer expiration$/, from, 10);
  await page.waitLine(p, SCENE, from);
  for (let i = 0; i < WALK.length; i++) {
    await step(p, WALK[i]);
    if (WALK_SHOTS.has(i)) {
      await screenshot(p);
    }
  }
  from = await page.mark(p);
  await page.click(p, 100, 100, k, "middle");
  await page.waitLine(p, /^redrawed INVENTORY$/, from);
  await screenshot(p); // the inventory
  from = await page.mark(p);
  await page.click(p, 100, 100, k, "middle");
  await page.waitLine(p, SCENE, from);
  from = await page.mark(p);
  await page.press(p, "Escape");
  await page.waitLine(p, /^redrawed MENU$/, from);
  await page.press(p, "Escape"); // the credits, cut short, then the end
  await page.sleep(300);
  await page.press(p, "Space");
  await p.waitForFunction(() => Module.vrnhExited !== null, { timeout: 20000 });
  check((await p.evaluate(() => Module.vrnhExited)) === 0, "the page's game did not end with 0");
  check(p.vrnhErrors.length === 0, "errors on the page: " + p.vrnhErrors.join("; "));
  const recording = await page.readFile(p, "/tmp/recording.rec");
  check(recording !== null, "the page wrote no recording");
  const shots = await p.evaluate(() => Module.vrnhShots);
  const pageLog = await page.log(p);
  await done(b);
  check(Object.keys(shots).length >= 10, "only " + Object.keys(shots).length + " screenshots on the page");

  return sameAsNative(recording, shots, pageLog, k, "positions-" + k);
}

// The page's recording replayed natively: each of its screenshots equals
// the canvas when the page took it, and the logs are the same.
async function sameAsNative(recording, shots, pageLog, k, name) {
  const native = await nativeReplay(recording, name);
  const names = Object.keys(shots).sort((x, y) => parseInt(x.slice(10)) - parseInt(y.slice(10)));
  for (const name of names) {
    const file = path.join(native.work, "saves", name);
    check(fs.existsSync(file), "the native replay saved no " + name);
    const nativeShot = page.bmpPixels(fs.readFileSync(file));
    const canvas = page.pngPixels(Buffer.from(shots[name].split(",")[1], "base64"));
    check(nativeShot.width === 320 * k && canvas.width === 320 * k, name + ": not at scale " + k);
    if (process.env.VRNH_WEB_SHOTS) {
      // To look at what was compared: both sides of each position.
      const keep = path.join(process.env.VRNH_WEB_SHOTS, "scale" + k + "-" + name.replace(/\.bmp$/, ""));
      fs.mkdirSync(path.dirname(keep), { recursive: true });
      fs.copyFileSync(file, keep + "-native.bmp");
      fs.writeFileSync(keep + "-canvas.png", Buffer.from(shots[name].split(",")[1], "base64"));
    }
    const differing = page.differingPixels(nativeShot, canvas);
    check(differing === 0, name + " at scale " + k + ": " + differing + " pixels differ");
  }
  sameLog(page.comparable(pageLog), page.comparable(native.lines), "page", "native replay");
  const keyLines = pageLog.filter((l) => /^key \(/.test(l)).length;
  return names.length + " positions, 0 differing pixels; " + pageLog.length +
    " log lines the same (" + keyLines + " key lines)";
}

// The intro's and the credits' fades, shot on their way: the palette of
// each step on the canvas as natively.
async function fades() {
  const k = 2;
  const b = await browser();
  const p = await page.open(b, server.address_text,
    "?args=" + encodeURIComponent("--scale " + k + " --nosound") + "&record&shots");
  await page.waitLine(p, /showing logo\.\.$/);
  await page.sleep(150);
  await screenshot(p); // the logo fading in
  await page.sleep(900);
  await screenshot(p); // held, or fading out
  let from = await page.waitLine(p, /showing title\.\.$/);
  await page.sleep(400);
  await screenshot(p); // the title fading in
  await page.waitLine(p, /^redrawed MENU$/, from, 10);
  await screenshot(p);
  from = await page.mark(p);
  await page.press(p, "Escape"); // the credits
  await page.sleep(300);
  await screenshot(p);
  await page.press(p, "Space"); // cut short
  await p.waitForFunction(() => Module.vrnhExited !== null, { timeout: 20000 });
  const recording = await page.readFile(p, "/tmp/recording.rec");
  const shots = await p.evaluate(() => Module.vrnhShots);
  const pageLog = await page.log(p);
  await done(b);
  check(Object.keys(shots).length === 5, "the page took " + Object.keys(shots).length + " screenshots, not 5");
  return sameAsNative(recording, shots, pageLog, k, "fades");
}

function sameLog(a, b, nameA, nameB) {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (a[i] !== b[i]) {
      throw new Error("the logs differ at line " + (i + 1) + ":\n  " + nameA + ": " + a[i] +
        "\n  " + nameB + ": " + b[i]);
    }
  }
}

// Saves outlive a reload; a second tab of the same browser is kept out.
async function savesAndOneCopy() {
  const b = await browser();
  const query = "?args=" + encodeURIComponent("--scale 1 --skip-intro --nosound");
  let p = await page.open(b, server.address_text, query);
  await page.waitLine(p, /^redrawed MENU$/);
  await screenshot(p);
  await screenshot(p);
  const second = await page.open(b, server.address_text, query);
  await page.waitLine(second, /the game runs elsewhere in this browser/);
  const shown = await second.evaluate(() => document.getElementById("status").textContent);
  check(/runs elsewhere/.test(shown), "the second tab shows: " + shown);
  await second.close();
  // Stored before the reload: the page hands each rename on at once.
  await p.waitForFunction(() => !Module.vrnhStoring, { timeout: 5000 });
  await p.reload();
  await p.waitForFunction(() => typeof Module !== "undefined" && Array.isArray(Module.vrnhLog));
  p.vrnhCdp = await p.createCDPSession();
  await page.waitLine(p, /^redrawed MENU$/);
  await screenshot(p);
  const lines = await page.log(p);
  const saved = lines.filter((l) => /screenshot saved/.test(l));
  check(saved.length === 1 && saved[0].endsWith("(./saves/screenshot2.bmp)"),
    "after the reload: " + saved.join(", "));
  // The file in the storage is whole: a BMP of the window.
  const bytes = await page.readFile(p, "/saves/screenshot0.bmp");
  check(bytes !== null && page.bmpPixels(bytes).width === 320, "screenshot0.bmp is not whole");
  await done(b);
  return "screenshot2.bmp after a reload; the second tab refused";
}

// A native recording replayed on the page: its recorded log and last
// screenshot (the BMP's unused palette bytes aside, as the recorded games
// compare them).
async function nativeRecording(name) {
  const replays = path.join(opts.source, "tests", "replays");
  const recording = fs.readFileSync(path.join(replays, name + ".rec"), "latin1");
  const switches = recording.split("\n")[1].split(/\s+/).slice(1).join(" ");
  const b = await browser();
  const p = await page.open(b, server.address_text,
    "?args=" + encodeURIComponent(switches) + "&replay=" + encodeURIComponent("replays/" + name + ".rec"));
  await p.waitForFunction(() => Module.vrnhExited !== null, { timeout: 60000, polling: 50 });
  const lines = await page.log(p);
  const expected = page.comparable(fs.readFileSync(path.join(replays, name + ".log"), "latin1")
    .split("\n").filter((l, i, all) => i < all.length - 1 || l !== ""));
  sameLog(page.comparable(lines), expected, "page", "recorded");
  const last = lines.filter((l) => /screenshot saved \(/.test(l)).pop();
  check(last, "the replay saved no screenshot");
  const file = /\((.*)\)$/.exec(last)[1].replace(/^\.\//, "/");
  const shot = await page.readFile(p, file);
  const clear = (data) => {
    const copy = Buffer.from(data);
    const colours = copy.readUInt32LE(46) || 256, at = 14 + copy.readUInt32LE(14);
    for (let i = 0; i < colours; i++) {
      copy[at + 4 * i + 3] = 0;
    }
    return copy;
  };
  check(clear(shot).equals(clear(fs.readFileSync(path.join(replays, name + ".bmp")))),
    name + ": the last screenshot differs from the recorded one");
  await done(b);
  return lines.length + " log lines and the last screenshot as recorded";
}

// The link vrnh-map share prints opens its levels; a pair that check
// refuses is refused on the page with check's own message.
async function shareLink() {
  const gatehouse = path.join(opts.source, "data", "maps", "examples", "gatehouse");
  const files = [0, 1].map((i) => path.join(scratch, "gatehouse" + i + ".map"));
  for (const i of [0, 1]) {
    const run = spawnSync(opts["map-tool"], ["import", path.join(gatehouse, "level" + i + ".txt"),
      "-o", files[i]], { encoding: "utf8" });
    check(run.status === 0, "import: " + run.stderr);
  }
  const share = spawnSync(opts["map-tool"], ["share", files[0], files[1]], { encoding: "utf8" });
  check(share.status === 0 && /^\?levels=/.test(share.stdout), "share printed: " + share.stdout + share.stderr);
  const b = await browser();
  const args = "&args=" + encodeURIComponent("--scale 1 --skip-intro --nosound");
  let p = await page.open(b, server.address_text, share.stdout.trim() + args);
  await page.waitLine(p, /^redrawed MENU$/);
  const from = await page.mark(p);
  await page.press(p, "Enter");
  await page.waitLine(p, /^map: #0 'the gatehouse'/, from);
  await p.close();
  // A pair with a fault: the same link with the levels swapped.
  const swapped = share.stdout.trim().replace(/^\?levels=([^.]*)\.(.*)$/, "?levels=$2.$1");
  const refusal = spawnSync(opts["map-tool"], ["check", files[1], files[0]], { encoding: "utf8" });
  check(refusal.status !== 0, "check took the swapped pair");
  const unshared = spawnSync(opts["map-tool"], ["share", files[1], files[0]], { encoding: "utf8" });
  check(unshared.status === 1 && unshared.stdout === "" && unshared.stderr.includes(refusal.stdout.split("\n")[0]),
    "share of the swapped pair: " + unshared.status + " " + unshared.stdout + unshared.stderr);
  p = await page.open(b, server.address_text, swapped + args);
  await p.waitForFunction(() => Module.vrnhRefused === true, { timeout: 20000 });
  const shown = await p.evaluate(() => document.getElementById("status").textContent);
  const first = refusal.stdout.split("\n")[0].replace(/^[^:]*: /, "");
  check(shown.includes(first), "the page shows:\n" + shown + "\nnot check's:\n" + first);
  await done(b);
  return "the gatehouse opened; the swapped pair refused";
}

// Keys by their place with Num Lock and Caps Lock either way, the pointer
// on the PLAY button and the keypad, a hidden tab, the scale picked for
// the window.
async function input() {
  const b = await browser();
  let p = await page.open(b, server.address_text,
    "?args=" + encodeURIComponent("--scale 2 --skip-intro --nosound") + "&record");
  await page.waitLine(p, /^redrawed MENU$/);
  let from = await page.mark(p);
  await page.click(p, 250, 50, 2); // PLAY
  await page.waitLine(p, SCENE, from);
  await page.sleep(300);
  // Keypad 5 as the browser sends it with Num Lock off (Clear, key code
  // 12), as Chromium sends it with Num Lock on, and with a lock on as the
  // event says it: the native game's key and modifier numbers each time
  // (the recording holds them), and with a lock on the game takes no key,
  // as natively.
  const sends = [
    ["Num Lock off", () => p.vrnhCdp.send("Input.dispatchKeyEvent", { type: "keyDown", code: "Numpad5",
      key: "Clear", windowsVirtualKeyCode: 12, location: 3 }), "key-down 261 0 ", true],
    ["Num Lock on", () => page.keyEvent(p, "keyDown", "Numpad5"), "key-down 261 0 ", true],
    ["Num Lock set", () => p.evaluate(() => dispatchEvent(new KeyboardEvent("keydown",
      { code: "Numpad5", key: "5", location: 3, modifierNumLock: true }))), "key-down 261 4096 ", false],
    ["Caps Lock set", () => p.evaluate(() => dispatchEvent(new KeyboardEvent("keydown",
      { code: "Numpad5", key: "Clear", location: 3, modifierCapsLock: true }))), "key-down 261 8192 ", false],
  ];
  for (const [how, send, , taken] of sends) {
    from = await page.mark(p);
    await send();
    if (taken) {
      const at = await page.waitLine(p, /^key \(/, from, 5).catch((error) => {
        throw new Error(how + ": " + error.message);
      });
      const said = (await page.log(p))[at];
      check(said.startsWith("key (261, 0) "), how + ": " + said);
      await page.waitLine(p, SCENE, at);
    } else {
      await page.sleep(400);
      check(!(await page.log(p)).slice(from).some((l) => /^key \(/.test(l)), how + ": a key was taken");
    }
    await p.evaluate(() => dispatchEvent(new KeyboardEvent("keyup", { code: "Numpad5", key: "5", location: 3 })));
    await page.sleep(150);
  }
  // The keypad on the screen: a step back.
  from = await page.mark(p);
  await page.click(p, 275, 157, 2);
  const at = await page.waitLine(p, /^team: /, from);
  check(/^team: \(1, 9\) facing NORTH, motion 3$/.test((await page.log(p))[at]),
    "the keypad's click: " + (await page.log(p))[at]);
  // A hidden tab pauses the game as an iconified window does.
  const visible = (hidden) => p.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  from = await page.mark(p);
  await visible(true);
  await page.waitLine(p, /\[module=core\] paused$/, from);
  await visible(false);
  await page.waitLine(p, /\[module=core\] woke up$/, from);
  from = await page.mark(p);
  await page.press(p, "Escape");
  await page.waitLine(p, /^redrawed MENU$/, from);
  await page.press(p, "Escape");
  await p.waitForFunction(() => Module.vrnhExited !== null, { timeout: 20000 });
  const recording = (await page.readFile(p, "/tmp/recording.rec")).toString("latin1");
  for (const [how, , line] of sends) {
    check(recording.includes("\n" + line), how + ": the recording holds no " + line);
  }
  await p.close();
  // Without --scale: the largest the window holds.
  for (const [w, h, scale] of [[1400, 1000, 4], [900, 700, 2]]) {
    p = await b.newPage();
    await p.setViewport({ width: w, height: h });
    await p.goto(server.address_text + "/index.html?args=--skip-intro");
    await p.waitForFunction((s) => document.getElementById("canvas").width === 320 * s,
      { timeout: 10000 }, scale).catch(async () => {
      throw new Error(w + "x" + h + ": a canvas " + (await p.evaluate(() => document.getElementById("canvas").width)) +
        " wide, not scale " + scale);
    });
    await p.close();
  }
  await done(b);
  return "keys with the locks either way, PLAY, the keypad, a hidden tab, scales 4 and 2 picked";
}

const CASES = [
  ["input", input],
  ["positions at scale 2", () => positions(2)],
  ["positions at scale 3", () => positions(3)],
  ["fades", fades],
  ["saves after a reload, one copy", savesAndOneCopy],
  ["native recording doors", () => nativeRecording("doors")],
  ["native recording inventory", () => nativeRecording("inventory")],
  ["share link", shareLink],
];

// The processes this one started that still run (their names).
function leftChildren() {
  const left = [];
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync("/proc/" + pid + "/stat", "latin1");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[1]) === process.pid && fields[0] !== "Z") {
        left.push(stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")) + " " + pid);
      }
    } catch (error) {
      // Gone while it was looked at.
    }
  }
  return left;
}

async function main() {
  const only = process.env.VRNH_WEB_CASES ? new RegExp(process.env.VRNH_WEB_CASES) : null;
  server = await page.serve({ "/replays/": path.join(opts.source, "tests", "replays"), "/": opts.site });
  let passed = 0, failed = 0;
  for (const [name, run] of CASES) {
    if (only && !only.test(name)) {
      continue;
    }
    const started = Date.now();
    try {
      const said = await run();
      passed++;
      console.log("ok   " + name + " (" + ((Date.now() - started) / 1000).toFixed(1) + " s): " + said);
    } catch (error) {
      failed++;
      console.log("FAIL " + name + ": " + (error && error.stack ? error.stack : error));
      await closeAll();
    }
  }
  // Nothing of the run outlives it: no browser, X server or game.
  await closeAll();
  const left = leftChildren();
  if (left.length > 0) {
    failed++;
    console.log("FAIL nothing left running: " + left.join(", "));
  }
  console.log("web: " + passed + " passed, " + failed + " failed");
  return failed === 0 ? 0 : 1;
}

let status = 1;
const finish = async () => {
  await closeAll();
  for (const child of children) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGKILL");
    }
  }
  if (server) {
    server.close();
  }
  fs.rmSync(scratch, { recursive: true, force: true });
};
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(signal, () => finish().then(() => process.exit(1)));
}
main()
  .then((s) => { status = s; })
  .catch((error) => console.log("FAIL: " + error.stack))
  .finally(() => finish().then(() => process.exit(status)));
