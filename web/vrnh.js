// The page's side of the browser build (linked in front of the game's
// script): the switches from the address, the level pair of a shared link,
// the saves kept in the browser's storage, one copy per browser, the keys,
// the pointer and the tab's visibility as SDL 1.2 events, and the canvas
// the game's present writes to. Everything the game does runs in the wasm;
// this only carries things in and out.
"use strict";

// SDL 1.2's numbers, as the game's own SDL header has them.
const VRNH_SDL = {
  ACTIVEEVENT: 1, KEYDOWN: 2, KEYUP: 3, MOUSEMOTION: 4, MOUSEBUTTONDOWN: 5, MOUSEBUTTONUP: 6,
  QUIT: 12, APPINPUTFOCUS: 2, APPACTIVE: 4,
  KMOD_LSHIFT: 0x1, KMOD_RSHIFT: 0x2, KMOD_LCTRL: 0x40, KMOD_RCTRL: 0x80, KMOD_LALT: 0x100,
  KMOD_RALT: 0x200, KMOD_LMETA: 0x400, KMOD_RMETA: 0x800, KMOD_NUM: 0x1000, KMOD_CAPS: 0x2000,
};

// A key by its place on the keyboard (`code`), whatever the layout and the
// lock state, as SDL 1.2 numbers the key there on a US keyboard: the keypad
// stays the keypad with Num Lock off, as it does in the native game.
const VRNH_KEYS = (() => {
  const keys = {
    Escape: 27, Backquote: 96, Minus: 45, Equal: 61, Backspace: 8, Tab: 9, BracketLeft: 91,
    BracketRight: 93, Backslash: 92, Semicolon: 59, Quote: 39, Comma: 44, Period: 46, Slash: 47,
    Enter: 13, Space: 32, IntlBackslash: 60, Delete: 127, Pause: 19,
    NumpadDecimal: 266, NumpadDivide: 267, NumpadMultiply: 268, NumpadSubtract: 269,
    NumpadAdd: 270, NumpadEnter: 271, NumpadEqual: 272,
    ArrowUp: 273, ArrowDown: 274, ArrowRight: 275, ArrowLeft: 276, Insert: 277, Home: 278,
    End: 279, PageUp: 280, PageDown: 281, NumLock: 300, CapsLock: 301, ScrollLock: 302,
    ShiftRight: 303, ShiftLeft: 304, ControlRight: 305, ControlLeft: 306, AltRight: 307,
    AltLeft: 308, MetaLeft: 311, MetaRight: 312, PrintScreen: 316, ContextMenu: 319,
  };
  for (let i = 0; i < 10; i++) {
    keys["Digit" + i] = 48 + i;
    keys["Numpad" + i] = 256 + i;
  }
  for (let i = 0; i < 26; i++) {
    keys["Key" + String.fromCharCode(65 + i)] = 97 + i;
  }
  for (let i = 1; i <= 15; i++) {
    keys["F" + i] = 281 + i;
  }
  return keys;
})();

// The modifier each modifier key holds while it is down.
const VRNH_MODIFIER_KEYS = {
  ShiftLeft: VRNH_SDL.KMOD_LSHIFT, ShiftRight: VRNH_SDL.KMOD_RSHIFT,
  ControlLeft: VRNH_SDL.KMOD_LCTRL, ControlRight: VRNH_SDL.KMOD_RCTRL,
  AltLeft: VRNH_SDL.KMOD_LALT, AltRight: VRNH_SDL.KMOD_RALT,
  MetaLeft: VRNH_SDL.KMOD_LMETA, MetaRight: VRNH_SDL.KMOD_RMETA,
};

const VRNH_LOGICAL_W = 320, VRNH_LOGICAL_H = 200, VRNH_SCALE_MAX = 4;

// "--scale 2 --skip-intro" into words; without a --scale, the largest that
// fits the browser's window, as the launcher picks one for the screen.
function vrnhSwitches(text, width, height) {
  const words = text.split(/\s+/).filter((w) => w !== "");
  if (!words.includes("--scale")) {
    let scale = VRNH_SCALE_MAX;
    while (scale > 1 && (VRNH_LOGICAL_W * scale > width || VRNH_LOGICAL_H * scale > height)) {
      scale--;
    }
    words.unshift("--scale", String(scale));
  }
  return words;
}

function vrnhBase64UrlDecode(text) {
  const plain = text.replace(/-/g, "+").replace(/_/g, "/");
  const bytes = atob(plain + "=".repeat((4 - (plain.length % 4)) % 4));
  return Uint8Array.from(bytes, (c) => c.charCodeAt(0));
}

var Module = typeof Module !== "undefined" ? Module : {};
(() => {
  const query = new URLSearchParams(location.search);
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const log = [];
  Module.vrnhLog = log;
  Module.vrnhEvents = [];
  Module.vrnhKeyRepeat = true;
  Module.vrnhExited = null;
  Module.vrnhFrames = 0;
  Module.vrnhFirstFrame = null;
  Module.vrnhShots = query.get("shots") !== null ? {} : null;
  const say = (text) => {
    status.textContent = text;
  };
  // The log is kept in Module.vrnhLog; the console gets it too with
  // "console" in the address (at a cost: a browser's console is slow).
  const echo = query.get("console") !== null;
  const line = (text) => {
    log.push(text);
    if (echo) {
      console.log(text);
    }
  };
  // The game's output byte for byte, a line at a time: its map dumps write
  // bytes that are no UTF-8, and a log must read as the native one does.
  const lineOf = () => {
    let bytes = [];
    return (byte) => {
      if (byte === null || byte === 10) {
        if (byte === 10 || bytes.length > 0) {
          line(String.fromCharCode.apply(null, bytes));
        }
        bytes = [];
      } else {
        bytes.push(byte & 255);
      }
    };
  };
  const output = lineOf(), errors = lineOf();
  Module.canvas = canvas;
  Module.noInitialRun = true;
  Module.arguments = vrnhSwitches(query.get("args") || "", innerWidth - 16, innerHeight - 48);

  // ------------------------------------------------------------- the canvas
  const context = canvas.getContext("2d", { alpha: false });
  let image = null;
  Module.vrnhCanvasSize = (w, h) => {
    canvas.width = w;
    canvas.height = h;
    image = null;
  };
  Module.vrnhCanvasPut = (pixels, w, h, x, y, rw, rh) => {
    // The wasm memory may have grown since: the view is made anew then.
    if (image === null || image.data.buffer !== HEAPU8.buffer || image.vrnhAt !== pixels) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
      image.vrnhAt = pixels;
    }
    context.putImageData(image, 0, 0, x, y, rw, rh);
    Module.vrnhFrames++;
    if (Module.vrnhFirstFrame === null) {
      Module.vrnhFirstFrame = performance.now();
    }
  };
  Module.vrnhCursor = (shown) => {
    canvas.style.cursor = shown ? "default" : "none";
  };

  // ------------------------------------------------------ keys and pointer
  const events = Module.vrnhEvents;
  let held = 0;
  const modifiers = (e) =>
    held | (e.getModifierState("NumLock") ? VRNH_SDL.KMOD_NUM : 0) |
    (e.getModifierState("CapsLock") ? VRNH_SDL.KMOD_CAPS : 0);
  const key = (down) => (e) => {
    const sym = VRNH_KEYS[e.code];
    if (sym === undefined || Module.vrnhExited !== null) {
      return;
    }
    e.preventDefault();
    if (e.repeat && !(down && Module.vrnhKeyRepeat)) {
      return;
    }
    const bit = VRNH_MODIFIER_KEYS[e.code] || 0;
    held = down ? held | bit : held & ~bit;
    events.push([down ? VRNH_SDL.KEYDOWN : VRNH_SDL.KEYUP, sym, modifiers(e), 0, 0]);
  };
  addEventListener("keydown", key(true));
  addEventListener("keyup", key(false));
  const at = (e) => {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - box.left) * canvas.width) / box.width);
    const y = Math.floor(((e.clientY - box.top) * canvas.height) / box.height);
    return [Math.max(0, Math.min(canvas.width - 1, x)), Math.max(0, Math.min(canvas.height - 1, y))];
  };
  canvas.addEventListener("mousemove", (e) => {
    const [x, y] = at(e);
    events.push([VRNH_SDL.MOUSEMOTION, x, y, 0, 0]);
  });
  for (const [type, sdl] of [["mousedown", VRNH_SDL.MOUSEBUTTONDOWN], ["mouseup", VRNH_SDL.MOUSEBUTTONUP]]) {
    canvas.addEventListener(type, (e) => {
      e.preventDefault();
      const [x, y] = at(e);
      events.push([sdl, e.button + 1, x, y, 0]);
    });
  }
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  // A hidden tab is an iconified window: the game pauses until it shows.
  document.addEventListener("visibilitychange", () => {
    events.push([VRNH_SDL.ACTIVEEVENT, document.hidden ? 0 : 1, VRNH_SDL.APPACTIVE, 0, 0]);
  });
  addEventListener("blur", () => events.push([VRNH_SDL.ACTIVEEVENT, 0, VRNH_SDL.APPINPUTFOCUS, 0, 0]));
  addEventListener("focus", () => events.push([VRNH_SDL.ACTIVEEVENT, 1, VRNH_SDL.APPINPUTFOCUS, 0, 0]));
  addEventListener("pagehide", () => events.push([VRNH_SDL.QUIT, 0, 0, 0, 0]));

  // ----------------------------------------------------------------- files
  // saves/ lives in the browser's storage. A file is written beside its
  // name and renamed into place once whole; each rename or removal is
  // handed on to the storage, a file at a time, never half a file.
  let syncing = false, again = false;
  const persist = () => {
    Module.vrnhStoring = true;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, (error) => {
      syncing = false;
      Module.vrnhStoring = again;
      if (error) {
        line("vrnh:page the saves could not be stored: " + error);
      }
      if (again) {
        again = false;
        persist();
      }
    });
  };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.init(null, output, errors);
    FS.mkdir("/saves");
    FS.mount(IDBFS, {}, "/saves");
    addRunDependency("saves");
    FS.syncfs(true, (error) => {
      if (error) {
        line("vrnh:page the saves could not be read: " + error);
      }
      removeRunDependency("saves");
    });
    for (const name of ["rename", "unlink"]) {
      const original = FS[name];
      FS[name] = function (...args) {
        const result = original.apply(this, args);
        // With "shots" in the address, the canvas as it is when a
        // screenshot is put in place, for a test to compare with the file.
        const shot = name === "rename" && /screenshot\d+\.bmp$/.exec(String(args[1]));
        if (shot && Module.vrnhShots) {
          Module.vrnhShots[shot[0]] = canvas.toDataURL("image/png");
        }
        if (args.some((p) => /^[/.]*saves\//.test(String(p)))) {
          persist();
        }
        return result;
      };
    }
    // A recording to replay (a file beside the page), or one to make:
    // VRNH_REPLAY and VRNH_RECORD, as the native game takes them.
    const replay = query.get("replay");
    if (replay) {
      addRunDependency("replay");
      fetch(replay)
        .then((answer) => {
          if (!answer.ok) {
            throw new Error(answer.status + " " + answer.statusText);
          }
          return answer.arrayBuffer();
        })
        .then((bytes) => {
          FS.writeFile("/tmp/replay.rec", new Uint8Array(bytes));
          ENV.VRNH_REPLAY = "/tmp/replay.rec";
        })
        .catch((error) => line("vrnh:page the recording " + replay + " cannot be read: " + error.message))
        .finally(() => removeRunDependency("replay"));
    }
    if (query.get("record") !== null) {
      ENV.VRNH_RECORD = "/tmp/recording.rec";
    }
  });
  Module.onExit = (code) => {
    Module.vrnhExited = code;
    say(code === 0 ? "The game has ended." : "The game stopped (status " + code + ").");
    persist();
  };

  // ------------------------------------------------------- start: one copy
  Module.onRuntimeInitialized = () => {
    if (Module.vrnhRefused) {
      return;
    }
    // A shared pair is played only when it passes the level tool's check.
    if (Module.vrnhLevels) {
      // In place of the shipped pair, once the page's data is unpacked.
      FS.writeFile("/data/maps/level0.map", Module.vrnhLevels[0]);
      FS.writeFile("/data/maps/level1.map", Module.vrnhLevels[1]);
      const problems = Module.ccall("vrnh_check_levels", "number", ["string"], ["/tmp/check.txt"]);
      if (problems !== 0) {
        const report = problems > 0 ? FS.readFile("/tmp/check.txt", { encoding: "utf8" }) : "";
        say("The link's levels are refused:\n" + report);
        status.style.whiteSpace = "pre-wrap";
        status.style.textAlign = "left";
        canvas.style.display = "none";
        line("vrnh:page the link's levels are refused");
        Module.vrnhRefused = true;
        return;
      }
    }
    const start = () => {
      say("");
      Module.vrnhBusy = 0;
      Module.vrnhAwake = performance.now();
      Module.callMain(Module.arguments);
    };
    if (!navigator.locks) {
      start();
      return;
    }
    // The lock file's place: one copy per browser, held while it runs.
    navigator.locks.request("vrnh", { ifAvailable: true }, (lock) => {
      if (lock === null) {
        say("The game runs elsewhere in this browser (another tab or window): close it first.");
        line("vrnh:page the game runs elsewhere in this browser");
        return undefined;
      }
      return new Promise((resolve) => {
        const exited = Module.onExit;
        Module.onExit = (code) => {
          exited(code);
          resolve();
        };
        start();
      });
    });
  };

  const levels = query.get("levels");
  if (levels) {
    const parts = levels.split(".");
    try {
      if (parts.length !== 2) {
        throw new Error("not two levels");
      }
      Module.vrnhLevels = parts.map(vrnhBase64UrlDecode);
    } catch (error) {
      say("The link's levels cannot be read: " + error.message);
      Module.vrnhRefused = true;
    }
  }
})();
