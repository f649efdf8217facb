// The page of rasterclass: runs one program at a time as a WebAssembly
// module, shows its screen on the canvas, hands it the keys typed there and
// gives the window's teaching controls as buttons.
//
// Every picture the page shows is also announced as an "rc-frame" event
// on window (detail: the picture, with the call it followed and that call's
// site, whether the program waits in that call, whether it is a moment
// of the history the user stepped to, and how many of the program's own
// routines were active), and
// the end of a run as "rc-ended" (detail: the exit code), so a page that
// embeds this one, or a test, can follow a run without reaching into it.

import { LiveRecording } from "./recording.js";
import { TeachingPanel } from "./teaching.js";

const kPaletteSize = 16;
const kScreenWidth = 640, kScreenHeight = 480;  // every mode is shown in this 4:3 box

// What an exit code means, as the programs' options document them; the
// program's own message, if any, stands under it.
function meaningOf(exitCode) {
  const kRuntimeErrors = [2, 5, 106, 202];
  if (exitCode === 0) return "The program ended.";
  if (exitCode === 1) return "Graphics could not start (exit code 1).";
  if (kRuntimeErrors.includes(exitCode)) return `The program stopped with a runtime error (exit code ${exitCode}).`;
  if (exitCode === 64) return "The key script could not be read; the program did not start (exit code 64).";
  return `The program ended with exit code ${exitCode}.`;
}

const $ = (id) => document.getElementById(id);
const canvas = $("canvas");
const context = canvas.getContext("2d");

// --- the programs' modules ---

const factories = new Map();

// The module factory of `program`, from its script beside this page; the
// script is loaded once and each run makes a fresh instance from it.
function loadFactory(program) {
  if (!factories.has(program)) {
    const loading = new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = `${program}.js`;
      script.onload = () => {
        const factory = window[`create_${program}`];
        if (typeof factory === "function") resolve(factory);
        else reject(new Error(`${program}.js does not define create_${program}`));
      };
      script.onerror = () => reject(new Error(`${program}.js could not be loaded`));
      document.head.append(script);
    });
    // a failed load is tried again on the next start
    loading.catch(() => factories.delete(program));
    factories.set(program, loading);
  }
  return factories.get(program);
}

// One run of one program: its module instance and what the page hears from it.
class Run {
  constructor(program, { keys, speed, seed, args, fileText, teaching, historyMb }, listener) {
    this.program = program;
    this.keys = keys;
    this.speed = speed;
    this.seed = seed;          // the random numbers' seed as --seed takes it (null: a fresh one)
    this.args = args;          // the demo's arguments, files by their names in the module's folder
    this.fileText = fileText;  // the text of the file they name
    this.teaching = teaching;  // whether the run keeps its calls and history for the teaching view
    this.historyMb = historyMb;  // the most memory the history takes, in MB (null: the programs' default)
    // onFrame(picture, its pixels' colours, whether browsed in the history), onSource(path, text),
    // onView(view), onPrint(text), onError(text), onEnded(code)
    this.listener = listener;
    this.live = true;          // false once the run ended or was replaced
    this.seen = false;         // whether it showed a picture yet
    this.stepping = false;     // whether a step (or a step a call) asked for is under way
    this.instance = null;
    this.origin = null;        // the pixel's origin the module told last
  }

  // Makes the instance and starts the program's main.
  async start() {
    const factory = await loadFactory(this.program);
    const module = {
      noInitialRun: true,
      print: (text) => this.live && this.listener.onPrint(text),
      printErr: (text) => this.live && this.listener.onError(text),
      onAbort: (what) => this.end(null, `The program stopped: ${what}`),
      rcFrame: (width, height, indicesPtr, palettePtr, rgbaPtr, browsed) => {
        if (!this.live) return;
        const heap = module.HEAPU8;  // read afresh: the memory may have grown
        const picture = {
          width,
          height,
          indices: heap.slice(indicesPtr, indicesPtr + width * height),
          palette: heap.slice(palettePtr, palettePtr + 3 * kPaletteSize),
        };
        // the colours, looked up by the module, are only read at once
        this.listener.onFrame(picture, heap.subarray(rgbaPtr, rgbaPtr + 4 * width * height), browsed);
      },
      rcSource: (path, text) => this.live && this.listener.onSource(path, text),
      rcView: (view) => this.live && this.listener.onView(view),
      rcOrigin: (origin) => { this.origin = origin; },
      rcEnded: (exitCode) => this.end(exitCode),
    };
    this.instance = await factory(module);
    if (!this.live) return;  // replaced while it loaded
    for (const file of this.args) this.instance.FS.writeFile(file, this.fileText);
    const args = ["--speed", String(this.speed)];
    if (this.keys) args.push("--keys", this.keys);
    if (this.seed !== null) args.push("--seed", this.seed);
    if (this.teaching) args.push("--history");
    if (this.teaching && this.historyMb !== null) args.push("--history-mb", this.historyMb);
    args.push(...this.args);
    try {
      const exitCode = this.instance.callMain(args);
      // a program that refuses its arguments (a key script that cannot be
      // read) ends before its back-end runs, which would have said so
      if (!this.instance._rc_running()) this.end(exitCode);
    } catch (error) {
      this.end(null, `The program stopped: ${error}`);
    }
  }

  // The run is over: said once, with the exit code or the reason it stopped.
  end(exitCode, reason) {
    if (!this.live) return;
    this.live = false;
    this.listener.onEnded(exitCode, reason);
  }

  // Ends a run that another replaces, so that its instance stops and can go.
  retire() {
    this.call("rc_close");
    this.live = false;
  }

  // Calls one of the module's exported functions; nothing once the run is
  // over. They are called directly: ccall, while the program sleeps, would
  // answer only once the program has ended.
  call(name, ...args) {
    if (!this.live || !this.instance) return undefined;
    return this.instance[`_${name}`](...args);
  }

  // Calls `name` with `string` as its one argument, in the module's memory for the call.
  callWithText(name, string) {
    if (!this.live || !this.instance) return undefined;
    const text = this.instance.allocateUTF8(string);
    const result = this.call(name, text);
    this.instance._free(text);
    return result;
  }

  type(script) { this.callWithText("rc_type", script); }

  pause(on) {
    this.stepping = false;
    this.call("rc_pause", on ? 1 : 0);
  }
  // A step runs until the program is held again, which paused() then says.
  step() {
    this.stepping = true;
    this.call("rc_step");
  }
  stepCall() {
    this.stepping = true;
    this.call("rc_step_call");
  }
  // Moves through the history while held: "back", "forward", "live", or a position.
  browse(where) {
    if (typeof where === "number") this.call("rc_history_go", where);
    else this.call(`rc_history_${where}`);
  }
  // Goes, while held, to a call's number ("2113") or a program time ("12.5s"); false when it could not.
  goTo(target) { return Boolean(this.callWithText("rc_history_goto", target)); }
  // Goes, while held, to the first picture kept after call number `call`, which shows what it drew.
  goAfterCall(call) { return Boolean(this.call("rc_history_after_call", call)); }
  setSpeed(speed) { this.call("rc_set_speed", speed); }
  // Where the pixel at (x, y) of the picture shown got its colour, while
  // held: {text, x, y, colour, call, what, site, ms, before}; null while
  // the program runs or for a pixel off the picture.
  pixelOrigin(x, y) {
    this.origin = null;
    return this.call("rc_pixel_origin", x, y) ? this.origin : null;
  }
  paused() { return Boolean(this.call("rc_paused")); }
}

// --- the screen ---

let shown = null;  // the picture on the canvas
let programShown = null;  // the program's picture last shown, which a recording starts from
let image = null;  // the canvas's pixels, kept from one picture to the next of its size

// Draws a picture at its own size from its pixels' colours (red, green,
// blue, alpha); CSS stretches it to 4:3.
function show(picture, rgba) {
  if (canvas.width !== picture.width || canvas.height !== picture.height) {
    canvas.width = picture.width;
    canvas.height = picture.height;
  }
  if (!image || image.width !== picture.width || image.height !== picture.height) {
    image = context.createImageData(picture.width, picture.height);
  }
  image.data.set(rgba);
  context.putImageData(image, 0, 0);
  shown = picture;
}

// Moves `element` to the end of `home`. A move takes the focus from what
// is within it, so a field there, typed into or offering a link to copy,
// gets the focus and its selection back.
function moveKeepingFocus(element, home) {
  const focused = element.contains(document.activeElement) ? document.activeElement : null;
  // a text field's selection; a check box or a button has none (null)
  const selection = typeof focused?.selectionStart === "number"
    ? [focused.selectionStart, focused.selectionEnd, focused.selectionDirection] : null;
  home.append(element);
  focused?.focus({ preventScroll: true });
  if (selection) focused.setSelectionRange(...selection);
}

// Sizes the canvas on the page: the 4:3 box at the largest whole number of
// device pixels per screen pixel that fits, with the side (#side: the
// status, the gloss, the teaching view and what the next start takes)
// beside the picture or under it. Beside, the side takes the width the
// picture leaves and the window's height from the stage down, the source
// in it what the rest leaves, so the picture, the highlighted line, the
// calls and the gloss are all in view at once; what the next start takes
// (#options) stands under the picture where that leaves the box as large,
// giving the source its room. With the teaching view on the side stands
// beside the picture whenever a whole number fits so, otherwise wherever
// the box is larger. Under it, the controls, the status and its errors and
// the key box stay in view (the teaching view comes last); when no whole
// number fits, the box is as large as fits below one, and no less than
// half, for a smaller picture is not worth reading.
function fitScreen() {
  const kLeastFactor = 0.5;
  const ratio = window.devicePixelRatio || 1;
  const stage = $("stage");
  const gap = parseFloat(getComputedStyle(stage).columnGap);
  const room = window.innerHeight - (stage.getBoundingClientRect().top + window.scrollY);
  stage.style.setProperty("--room", `${room}px`);
  const teaching = !$("teaching").hidden;
  const sideWidth = Math.max(...[$("side"), ...(teaching ? [$("teaching")] : [])]
    .map((element) => parseFloat(getComputedStyle(element).minWidth)));
  // lays the stage out: the side beside the picture or under it, and #options under the picture or in the side
  const arrange = ({ beside, optionsUnder }) => {
    stage.classList.toggle("beside", beside);
    const home = optionsUnder ? $("picture") : $("side");
    if ($("options").parentElement !== home) moveKeepingFocus($("options"), home);
  };
  // how many device pixels per screen pixel fit across and down, laid out so
  const fits = (layout) => {
    arrange(layout);
    const screen = $("screen").getBoundingClientRect();
    const last = !layout.beside ? $("keys-box") : layout.optionsUnder ? $("options") : $("controls");
    const below = last.getBoundingClientRect().bottom - screen.bottom;
    const width = stage.clientWidth - (layout.beside ? sideWidth + gap : 0);
    return { across: (width / kScreenWidth) * ratio, down: ((room - below) / kScreenHeight) * ratio };
  };
  const whole = ({ across, down }) => Math.floor(Math.min(across, down));
  const layouts = [{ beside: false, optionsUnder: false }, { beside: true, optionsUnder: false },
    { beside: true, optionsUnder: true }];
  const [under, beside, besideWithOptions] = layouts.map(fits);
  const besideWins = teaching ? whole(beside) >= 1 : whole(beside) > Math.max(whole(under), 0);
  arrange(layouts[!besideWins ? 0 : whole(besideWithOptions) === whole(beside) ? 2 : 1]);
  const factor = besideWins ? whole(beside)
    : whole(under) >= 1 ? whole(under)
    : Math.min(under.across, Math.max(under.down, kLeastFactor), 1);
  canvas.style.width = `${(kScreenWidth * factor) / ratio}px`;
  canvas.style.height = `${(kScreenHeight * factor) / ratio}px`;
}

// --- recording and saving ---

let recording = null;

// Starts recording what the screen shows from now on, or stops and offers the GIF.
async function toggleRecording() {
  const button = $("record-gif");
  if (recording) {
    const bytes = recording.stop();
    recording = null;
    button.textContent = "Record GIF";
    showControls();
    download(new Blob([bytes], { type: "image/gif" }), "gif");
    return;
  }
  // the encoder is loaded on first use, so the page works without it
  const gifenc = await import("./gifenc.esm.js");
  recording = new LiveRecording(gifenc, programShown);
  button.textContent = "Stop GIF";
  showControls();
}

// Offers the picture on the screen as a PNG file, as the native programs save it.
async function savePicture() {
  // the encoder is loaded on first use, like the GIF encoder
  const { pngOf } = await import("./png.js");
  download(new Blob([pngOf(shown)], { type: "image/png" }), "png");
}

// Offers a file named after the program and the time, as the window names its files.
function download(blob, extension) {
  const stamp = new Date().toISOString().replace(/[:.]/g, "-");
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = `${run ? run.program : "rasterclass"}-${stamp}.${extension}`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href));
}

// --- keys ---

// Key names of the key-script grammar, by the browser's key names.
const kNamedKeys = new Map([
  ["Enter", "{Enter}"], ["Escape", "{Esc}"], ["Backspace", "{Backspace}"], ["Tab", "{Tab}"],
  ["ArrowUp", "{Up}"], ["ArrowDown", "{Down}"], ["ArrowLeft", "{Left}"], ["ArrowRight", "{Right}"],
  ["Home", "{Home}"], ["End", "{End}"], ["PageUp", "{PgUp}"], ["PageDown", "{PgDn}"],
  ["Insert", "{Ins}"], ["Delete", "{Del}"],
  ...Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, `{F${i + 1}}`]),
]);

// The key script that types the key of a keydown, or null for a key the
// program does not get (modifiers alone, shortcuts with Ctrl, Alt or Meta).
function scriptOf(event) {
  const altGraph = event.getModifierState && event.getModifierState("AltGraph");
  if ((event.ctrlKey || event.altKey || event.metaKey) && !altGraph) return null;
  if (kNamedKeys.has(event.key)) return kNamedKeys.get(event.key);
  if ([...event.key].length !== 1) return null;
  return event.key === "{" ? "{{" : event.key;
}

// Keys typed into the canvas: the teaching keys first, as in the window
// (Pause holds and lets go; while held, Right steps, Down steps a call,
// Left, Home and End move through the history, Right forward in it, and
// any other key goes on), the rest to the program. Every key handled here
// is kept from the browser, so arrows do not scroll and function keys do
// nothing else.
function onKeyDown(event) {
  if (event.isComposing || !run) return;
  if (event.key === "Pause") {
    event.preventDefault();
    setPaused(!run.paused());
    return;
  }
  const script = scriptOf(event);
  if (script === null) return;
  event.preventDefault();
  if (run.paused()) {
    const history = panel.view?.history;
    const inHistory = Boolean(history?.inHistory);
    const held = {
      ArrowRight: () => (inHistory ? run.browse("forward") : run.step()),
      ArrowDown: () => run.stepCall(),
      ArrowLeft: () => run.browse("back"),
      Home: () => run.browse(history?.first ?? 0),
      End: () => run.browse("live"),
    }[event.key];
    if (held) held();
    else setPaused(false);
    showControls();
    return;
  }
  run.type(script);
}

// --- where a pixel came from ---

// The pixel of the picture under a click on the canvas, in the canvas's
// own pixels: CSS stretches the canvas to its box, by a whole factor of
// device pixels, which a CSS pixel need not be.
function pixelUnder(event) {
  const box = canvas.getBoundingClientRect();
  const at = (offset, size, pixels) => Math.min(pixels - 1, Math.max(0, Math.floor((offset / size) * pixels)));
  return [at(event.clientX - box.left, box.width, canvas.width), at(event.clientY - box.top, box.height, canvas.height)];
}

// The pixel clicked last, whose origin the view shows.
let pixelAsked = null;

// Shows where the pixel at (x, y) got its colour, at the moment shown;
// while the program runs, that it must be held first.
function askOrigin([x, y]) {
  if (!run || !run.live) return;
  pixelAsked = [x, y];
  const origin = run.paused() ? run.pixelOrigin(x, y) : null;
  panel.showOrigin(origin, origin ? "" : "Hold the program (Pause) to see which call gave a pixel its colour.");
}

// Goes to the moment after the call `call` (a number), then asks again of
// the pixel clicked: after the call before its latest, it names that call.
function goToCall(call) {
  if (!run || !call) return;
  run.goAfterCall(call);
  if (pixelAsked) askOrigin(pixelAsked);
}

// --- the page ---

let run = null;
const panel = new TeachingPanel();

function setPaused(on) {
  if (!run) return;
  run.pause(on);
  showControls();
}

// Sets an element's property where it differs: showing the controls at
// every frame then changes nothing the browser must lay out again.
function put(element, property, value) {
  if (element[property] !== value) element[property] = value;
}

// The run's state as the window's badge says it: PAUSED (or STEP while a
// step is under way), HISTORY, REC, and the speed when it is not 1×; "" for
// none of them.
function badgeText({ paused, stepping, inHistory, recording, speed }) {
  return [paused ? "PAUSED" : stepping ? "STEP" : "", inHistory ? "HISTORY" : "", recording ? "REC" : "",
    speed !== 1 ? `${Number(speed.toPrecision(3))}x` : ""].filter(Boolean).join(" ");
}

// What the status says of a live run once it showed a picture: whether it
// runs, is held, steps, or is held at a moment of its history.
function statusText(program, { paused, stepping, inHistory, waiting }) {
  if (inHistory) {
    return `${program} is held, browsing the history: a picture it showed before. ` +
      "It goes on from the live picture.";
  }
  if (paused) return `${program} is held. Pause, or a key on the picture, lets it go on.`;
  if (stepping) return `${program} is stepping: it runs on to be held again.`;
  const keys = "Click the picture and type: the keys go to the program.";
  if (waiting) return `${program} is running, waiting for a key. ${keys}`;
  return `${program} is running. ${keys}`;
}

// The buttons, the badge and the status as the run's state allows.
function showControls() {
  const live = Boolean(run && run.live);
  const paused = live && run.paused();
  if (paused) run.stepping = false;
  const state = { paused, stepping: live && run.stepping, inHistory: live && Boolean(panel.view?.history?.inHistory),
    waiting: live && panel.keyWait(), recording: Boolean(recording), speed };
  const badge = live ? badgeText(state) : "";
  put($("badge"), "textContent", badge);
  put($("badge"), "hidden", !badge);
  if (live && run.seen) put($("status-text"), "textContent", statusText(run.program, state));
  put($("pause"), "disabled", !live);
  put($("pause"), "textContent", paused ? "Resume" : "Pause");
  put($("pause"), "ariaPressed", String(paused));
  put($("step"), "disabled", !paused);
  put($("step-call"), "disabled", !paused);
  panel.hold(paused);
  put($("restart"), "disabled", !run);
  put($("save-png"), "disabled", !shown);
  put($("record-gif"), "disabled", !programShown && !recording);
}

function setStatus(text, errors) {
  $("status-text").textContent = text;
  $("errors").textContent = errors;
  $("errors").hidden = !errors;
}

// --- the speed ---

// The slider's steps are the speed keys' (the build writes them into its
// data-steps), each twice the one before: its value is the power of two,
// from the slowest step's to the fastest's, within --speed's range.
const slider = $("speed");
const kSpeedSteps = slider.dataset.steps.split(" ").map(Number);
const kLeastSpeed = kSpeedSteps[0], kMostSpeed = kSpeedSteps[kSpeedSteps.length - 1];
slider.min = String(Math.log2(kLeastSpeed));
slider.max = String(Math.log2(kMostSpeed));

// The speed of the run and of the next start. It is the slider's but for a
// link's speed between two steps, which is used as given.
let speed = 1;

// A speed as the page writes it, to three digits at most.
function speedText(x) {
  return `${Number(x.toPrecision(3))}×`;
}

// Runs the program at `x` from now on, and starts the next one at it; the
// slider stands at the nearest step.
function setSpeed(x) {
  speed = x;
  slider.value = String(Math.round(Math.log2(x)));
  slider.setAttribute("aria-valuetext", speedText(x));
  $("speed-value").textContent = speedText(x);
  if (run) run.setSpeed(x);
  showLink();
  panel.runsAt(x);
  showControls();
}

// A word on the run that stays until the user changes what it is about.
function setNotice(text) {
  $("notice").textContent = text;
  $("notice").hidden = !text;
}

// Adds a word to the notice, after what it says already: a link may have
// more than one value the page did not take.
function addNotice(text) {
  setNotice([$("notice").textContent, text].filter(Boolean).join(" "));
}

// The speed that a link asks for (null: none), or the nearest the page
// allows, which the notice then says.
function speedOfLink(asked) {
  if (asked === null) return 1;
  const x = Number(asked);
  if (!(x > 0)) {
    addNotice(`The link's speed, "${asked}", is not a speed, so the program runs at 1×.`);
    return 1;
  }
  const [bound, what] = x > kMostSpeed ? [kMostSpeed, "at most"] : x < kLeastSpeed ? [kLeastSpeed, "at least"] : [];
  if (bound === undefined) return x;
  addNotice(`The link asks for ${speedText(x)}, but the page runs programs at ${speedText(bound)} ${what}, ` +
    `so this one runs at ${speedText(bound)}.`);
  return bound;
}

// --- the seed ---

// The largest seed: --seed takes an unsigned 64-bit number.
const kMostSeed = 2n ** 64n - 1n;

// `text` as a seed for --seed, or null when it is not one. The page takes
// a whole number in decimal, from 0 to kMostSeed, without leading zeros:
// --seed would read 010 as octal, and wraps or clips what is out of range,
// so that such a seed would not say what it repeats.
function seedOf(text) {
  if (!/^(0|[1-9][0-9]*)$/.test(text)) return null;
  return BigInt(text) <= kMostSeed ? text : null;
}

// The seed of the next start from the seed box: null for an empty box (a
// fresh seed, as the programs take when given none); a text that is not a
// seed is cleared from the box, and the notice says so.
function seedToStart() {
  const text = $("seed").value.trim();
  if (!text) return null;
  const seed = seedOf(text);
  $("seed").value = seed ?? "";
  $("seed").removeAttribute("aria-invalid");
  if (seed === null) {
    addNotice(`The seed "${text}" is not a whole number from 0 to ${kMostSeed}, so the program takes a fresh one.`);
  }
  return seed;
}

// --- the link ---

// The address that starts a run again: program, key script, speed, seed,
// whether the teaching view is off and the history's cap. It names the
// page by its own path, so the site works wherever it is served.
function linkTo({ program, keys, speed, seed, teaching, historyMb }) {
  const query = new URLSearchParams({ program });
  if (keys) query.set("keys", keys);
  if (speed !== 1) query.set("speed", String(speed));
  if (seed !== null) query.set("seed", seed);
  if (!teaching) query.set("teaching", "0");
  if (historyMb !== null) query.set("history-mb", historyMb);
  return `${location.pathname}?${query}`;
}

// Writes the link of the current run, at the speed it runs at now, into the
// address bar and the link box, so a reload, the link or copy link starts it
// again as it stands.
function showLink() {
  if (!run) return;
  const { program, keys, seed, teaching, historyMb } = run;
  history.replaceState(null, "", linkTo({ program, keys, speed, seed, teaching, historyMb }));
  $("link").href = location.href;
  $("link").textContent = location.href;
  $("copy-link-text").value = location.href;
  $("link-box").hidden = false;
}

// How long the copy link button says the link was copied, in ms.
const kCopiedSayMs = 2000;
let copiedSaid = null;  // the timer that puts the button's own text back

// Copy link: the link of the current run to the clipboard, which the
// button then says for a moment. Where the page may not write to the
// clipboard (served over plain http from another host), the link is
// selected in a field for the user to copy.
async function copyLink() {
  const link = $("link").href;
  const button = $("copy-link");
  try {
    await navigator.clipboard.writeText(link);
  } catch {
    $("copy-link-offer").hidden = false;
    $("copy-link-text").focus({ preventScroll: true });
    $("copy-link-text").select();
    return;
  }
  $("copy-link-offer").hidden = true;
  button.textContent = "Link copied";
  clearTimeout(copiedSaid);
  copiedSaid = setTimeout(() => { button.textContent = "Copy link"; }, kCopiedSayMs);
}

// The history's cap of the next start, as a link gives it (`history-mb`), or null for the programs' default.
let historyMb = null;

// The files that `program`'s demo reads, as its item's data-args names them
// (programs.txt's args column): by their own names, in the module's folder.
function demoFiles(program) {
  const item = document.querySelector(`#programs li[data-program="${CSS.escape(program)}"]`);
  return item.dataset.args.split(" ").filter(Boolean).map((path) => path.split("/").pop());
}

// Starts `program` afresh, replacing any run; the key script and the speed
// are those the page shows.
function start(program) {
  if (run) run.retire();
  const keys = $("keys").value;
  const seed = seedToStart();
  document.querySelectorAll("#programs li").forEach((item) => {
    item.classList.toggle("current", item.dataset.program === program);
  });
  const files = demoFiles(program);
  $("file-box").hidden = files.length === 0;
  if (files.length > 0) $("file-name").textContent = files[0];
  $("run-again").hidden = true;
  $("console").textContent = "";
  $("console-box").hidden = true;
  panel.reset();
  const teaching = $("teaching-view").checked;
  $("teaching").hidden = !teaching;
  document.querySelector("main").classList.add("running");
  fitScreen();
  setStatus(`${program} is starting…`, "");
  $("copy-link-offer").hidden = true;

  let errors = "";
  const current = new Run(program, { keys, speed, seed, args: files, fileText: $("file-text").value, teaching, historyMb }, {
    onFrame(picture, rgba, browsed) {
      show(picture, rgba);
      // a recording keeps to what the program showed, not the moments stepped back to
      if (!browsed) {
        programShown = picture;
        if (recording) recording.show(picture);
      }
      current.seen = true;
      showControls();  // a step may have ended in the hold again
      window.dispatchEvent(new CustomEvent("rc-frame",
        { detail: { ...picture, ...panel.siteOfView(), browsed, depth: panel.view?.depth ?? 0 } }));
    },
    onSource(path, text) {
      panel.addSource(path, text);
    },
    // the module tells the view before the picture it goes with, and at a hold
    onView(view) {
      panel.show(view);
      showControls();
    },
    // the console is drawn on the screen; this is what else the program prints
    onPrint(text) {
      $("console").textContent += `${text}\n`;
      $("console-box").hidden = false;
    },
    onError(text) {
      errors += `${text}\n`;
      $("errors").textContent = errors;
      $("errors").hidden = false;
    },
    onEnded(exitCode, reason) {
      const meaning = reason ?? meaningOf(exitCode);
      setStatus(meaning, errors);
      $("run-again").hidden = false;
      showControls();
      window.dispatchEvent(new CustomEvent("rc-ended", { detail: exitCode }));
    },
  });
  run = current;
  showLink();
  showControls();
  canvas.focus({ preventScroll: true });
  current.start().catch((error) => current.end(null, `${program} could not start: ${error.message}`));
}

function wire() {
  document.querySelectorAll("#programs li").forEach((item) => {
    item.querySelector("button").addEventListener("click", () => {
      $("keys").value = "";  // a script belongs to the program it was written for
      setNotice("");
      start(item.dataset.program);
    });
  });
  $("pause").addEventListener("click", () => setPaused(!run.paused()));
  $("step").addEventListener("click", () => {
    run.step();
    showControls();
  });
  $("step-call").addEventListener("click", () => {
    run.stepCall();
    showControls();
  });
  $("back").addEventListener("click", () => run.browse("back"));
  $("forward").addEventListener("click", () => run.browse("forward"));
  $("timeline").addEventListener("input", () => run.browse(Number($("timeline").value)));
  $("goto-box").addEventListener("submit", (event) => {
    event.preventDefault();
    const reached = run.goTo($("goto").value.trim());
    $("goto").setAttribute("aria-invalid", String(!reached));
  });
  $("goto").addEventListener("input", () => $("goto").removeAttribute("aria-invalid"));
  slider.addEventListener("input", () => {
    setNotice("");
    setSpeed(2 ** Number(slider.value));
  });
  const again = () => run && start(run.program);
  $("restart").addEventListener("click", again);
  $("run-again").addEventListener("click", again);
  $("save-png").addEventListener("click", () => {
    savePicture().catch((error) => setNotice(`Saving the picture failed: ${error.message}`));
  });
  $("record-gif").addEventListener("click", () => {
    toggleRecording().catch((error) => setNotice(`Recording failed: ${error.message}`));
  });
  // after any button the keys go to the program again, and Enter or Space
  // is not the button's to press a second time
  document.querySelectorAll("button").forEach((button) => {
    button.addEventListener("click", () => canvas.focus({ preventScroll: true }));
  });
  // after the focus went back to the canvas, so that the field offered
  // instead of the clipboard keeps it
  $("copy-link").addEventListener("click", copyLink);
  $("seed").addEventListener("input", () => {
    const text = $("seed").value.trim();
    $("seed").setAttribute("aria-invalid", String(Boolean(text) && seedOf(text) === null));
  });
  canvas.addEventListener("keydown", onKeyDown);
  canvas.addEventListener("click", (event) => askOrigin(pixelUnder(event)));
  $("pixel-go").addEventListener("click", () => goToCall(panel.origin?.call));
  $("pixel-before").addEventListener("click", () => goToCall(panel.origin?.before));
  // the controls and what stands beside or under the screen change size as
  // they are used; fitted at the next frame, since fitting resizes them too.
  // Beside the picture the side is as high as the window whatever it holds,
  // so a change within it (the gloss of a new screen) fits nothing: fitting
  // lays the whole page out three times, on the program's time.
  window.addEventListener("resize", fitScreen);
  const resized = new ResizeObserver((changes) => {
    const beside = $("stage").classList.contains("beside");
    if (changes.some(({ target }) => !(beside && $("side").contains(target)))) requestAnimationFrame(fitScreen);
  });
  for (const id of ["picture", "status", "gloss", "options"]) resized.observe($(id));
  fitScreen();
}

// index.html?program=NAME&keys=SCRIPT&speed=X starts a run at once;
// &seed=N starts it with --seed N, &teaching=0 without the teaching view,
// &history-mb=N with its history held to N MB (as --history-mb).
function startFromAddress() {
  const query = new URLSearchParams(location.search);
  setSpeed(speedOfLink(query.get("speed")));
  $("seed").value = query.get("seed") ?? "";  // the start takes it, or says why not
  $("teaching-view").checked = query.get("teaching") !== "0";
  historyMb = query.get("history-mb");
  const program = query.get("program");
  if (!program) return;
  if (!document.querySelector(`#programs li[data-program="${CSS.escape(program)}"]`)) {
    setStatus(`There is no program called ${program}.`, "");
    return;
  }
  $("keys").value = query.get("keys") ?? "";
  start(program);
}

wire();
startFromAddress();
