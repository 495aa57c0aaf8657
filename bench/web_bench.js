#!/usr/bin/env node
// The page's rows of `make bench`, in run_bench.py's table form:
//   node bench/web_bench.js --site DIR --native VRNH --source REPO [--smoke]
// - CPU per frame: a walk of turns at scale 3 played on the page, recorded
//   there and replayed by the native game in a window (Xvfb) at the same
//   pace, so that both draw the same frames; the page's figure is the time
//   the game keeps the page's thread between its sleeps (inside the wasm,
//   the canvas writes included), the native one the game process's CPU
//   time; frames are the repaints of the log, the same on both sides.
// - time to the first frame: from the page's navigation to the first
//   canvas write, served from 127.0.0.1.
// - the page's size: every file of the static folder, gzipped.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const page = require("../tests/web/page");

const argv = process.argv.slice(2);
const opt = (name) => {
  const at = argv.indexOf("--" + name);
  return at >= 0 ? path.resolve(argv[at + 1]) : null;
};
const site = opt("site"), native = opt("native"), source = opt("source");
const smoke = argv.includes("--smoke");
if (!site || !native || !source) {
  console.error("usage: web_bench.js --site DIR --native VRNH --source REPO [--smoke]");
  process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vrnh-web-bench-"));
const children = [];

// The recording replayed natively in a window; the CPU seconds of the game
// (the shell's `times` of its child) and its repaints.
async function nativeRun(recording) {
  const work = path.join(scratch, "native");
  const run = await page.nativeReplay(native, source, recording, work, children,
    '"$0" "$@" > log.txt; status=$?; times; exit $status');
  if (run.status !== 0) {
    throw new Error("the native replay ended with status " + run.status + ": " + run.out);
  }
  const seconds = (text) => text.split(/\s+/).reduce((sum, t) => {
    const m = /^(\d+)m([\d.]+)s$/.exec(t);
    return sum + (m ? 60 * Number(m[1]) + Number(m[2]) : 0);
  }, 0);
  const lines = run.out.trim().split("\n");
  const log = fs.readFileSync(path.join(work, "log.txt"), "latin1");
  return { cpu: seconds(lines[lines.length - 1]), repaints: (log.match(/^redrawed /gm) || []).length };
}

async function pageRun(browser, address, keys) {
  const p = await page.open(browser, address,
    "?args=" + encodeURIComponent("--scale 3 --skip-intro --nosound") + "&record");
  await page.waitLine(p, /^redrawed MENU$/);
  const firstFrame = await p.evaluate(() => Module.vrnhFirstFrame);
  let from = await page.mark(p);
  await page.press(p, "Enter");
  await page.waitLine(p, /^redrawed SCENE$/, from);
  for (let i = 0; i < keys; i++) {
    from = await page.mark(p);
    await page.press(p, i % 2 ? "Numpad4" : "Numpad6", 30);
    await page.waitLine(p, /^redrawed SCENE$/, from);
    await page.sleep(120);
  }
  from = await page.mark(p);
  await page.press(p, "Escape");
  await page.waitLine(p, /^redrawed MENU$/, from);
  await page.press(p, "Escape");
  await p.waitForFunction(() => Module.vrnhExited !== null, { timeout: 20000 });
  const busy = await p.evaluate(() => Module.vrnhBusy / 1000);
  const lines = await page.log(p);
  const recording = await page.readFile(p, "/tmp/recording.rec");
  await p.close();
  return { firstFrame, busy, repaints: lines.filter((l) => /^redrawed /.test(l)).length, recording };
}

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (seconds) => (seconds * 1000).toFixed(2) + " ms";

async function main() {
  const server = await page.serve({ "/": site });
  const browser = await page.browserStart();
  const rounds = smoke ? 1 : 5, keys = smoke ? 4 : 40;
  const rows = [];
  try {
    const ratios = [], pageFrame = [], nativeFrame = [], first = [];
    console.log("the page at scale 3: %d rounds of %d turns, each replayed natively in a window",
      rounds, keys);
    for (let round = 0; round < rounds; round++) {
      const web = await pageRun(browser, server.address_text, keys);
      const own = await nativeRun(web.recording);
      fs.rmSync(path.join(scratch, "native"), { recursive: true, force: true });
      if (own.repaints !== web.repaints) {
        throw new Error("the native replay drew " + own.repaints + " frames, the page " + web.repaints);
      }
      pageFrame.push(web.busy / web.repaints);
      nativeFrame.push(own.cpu / own.repaints);
      ratios.push(web.busy / own.cpu);
      first.push(web.firstFrame / 1000);
    }
    const ratio = median(ratios);
    rows.push(["page CPU per frame, walking x3", ms(median(pageFrame)) + ", " + rounds + " rounds",
      "native " + ms(median(nativeFrame)), ratio.toFixed(2), "<= 3", ratio <= 3]);
    rows.push(["page time to first frame (127.0.0.1)", ms(median(first)), "-", "-", "-", null]);
  } finally {
    await browser.close();
    fs.rmSync(browser.vrnhProfile, { recursive: true, force: true });
    server.close();
  }
  let bytes = 0, gzipped = 0;
  for (const name of fs.readdirSync(site)) {
    const data = fs.readFileSync(path.join(site, name));
    bytes += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
  }
  rows.push(["the page, gzipped", (gzipped / 1024).toFixed(0) + " KB",
    "unpacked " + (bytes / 1024).toFixed(0) + " KB", (gzipped / 1048576).toFixed(2), "<= 1 MB",
    gzipped <= 1048576]);
  const header = ["figure", "measured", "reference", "ratio", "budget", "verdict"];
  const table = rows.map((r) => r.slice(0, 5).concat([smoke || r[5] === null ? "-" : r[5] ? "holds" : "MISSED"]));
  const widths = header.map((_, i) => Math.max(...table.concat([header]).map((r) => String(r[i]).length)));
  for (const r of [header].concat(table)) {
    console.log(r.map((cell, i) => String(cell).padEnd(widths[i])).join("  ").trimEnd());
  }
  return 0;
}

const finish = () => {
  for (const child of children) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGKILL");
    }
  }
  fs.rmSync(scratch, { recursive: true, force: true });
};
main()
  .then((status) => { finish(); process.exit(status); })
  .catch((error) => { console.error("web_bench: " + error.message); finish(); process.exit(1); });
