// Recording what the page shows as an animated GIF, by the rules the native
// programs record by (platform/frame_timeline.h), held to the same table of
// cases (tests/recording_cases.json):
// - a frame at most every 40 ms: a new picture becomes a frame once the last
//   frame has had its time, and one that is gone before then is left out;
//   the picture shown at the end is always kept;
// - a frame's delay is the difference of the times since the start rounded
//   to whole hundredths, so the delays add up to the recording's time;
// - a delay longer than one frame holds is split into repeats;
// - a frame rewrites only what differs from the screen the frames before it
//   left, unless the colours changed (setbkcolor changes colour 0); where a
//   smaller picture follows a larger one, the rest of the larger one is
//   cleared to colour 0;
// - the file's screen is the largest picture shown.
//
// A picture is { width, height, indices, palette }: one index a pixel, rows
// top to bottom, and three bytes a colour. The timeline needs neither the
// page nor the encoder; the GIF is written with gifenc, whose module the
// caller loads and hands over.

export const kMinFrameMs = 40;          // the shortest time a frame stays on the screen
export const kLongestDelay = 65535;     // in hundredths of a second, the most one GIF frame holds
const kScreenWidth = 640, kScreenHeight = 480;  // every picture fits the largest screen
const kMsPerDelayUnit = 10;
const kDisposeDoNot = 1;                // a frame stays under the next, which rewrites only a part
const kScreenSizeOffset = 6;            // where the logical screen's width and height stand in the file

// Hundredths of a second since the start, rounded: a frame's delay is the
// difference of two of these, so the delays add up to the whole recording.
function delayUnits(ms) {
  return Math.round(ms / kMsPerDelayUnit);
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function samePicture(a, b) {
  return a !== null && b !== null && a.width === b.width && a.height === b.height &&
    sameBytes(a.indices, b.indices) && sameBytes(a.palette, b.palette);
}

// The index a frame shows at (x, y) of the screen: outside its picture, colour 0.
export function indexAt(picture, x, y) {
  return x < picture.width && y < picture.height ? picture.indices[y * picture.width + x] : 0;
}

// A rectangle of the screen, its edges inclusive; empty while right < left.
export class Area {
  constructor() {
    this.left = 0;
    this.top = 0;
    this.right = -1;
    this.bottom = -1;
  }

  get empty() { return this.right < this.left; }
  get width() { return this.right - this.left + 1; }
  get height() { return this.bottom - this.top + 1; }

  // Grows the rectangle to hold the pixel (x, y).
  add(x, y) {
    if (this.empty) {
      this.left = this.right = x;
      this.top = this.bottom = y;
      return;
    }
    this.left = Math.min(this.left, x);
    this.right = Math.max(this.right, x);
    this.top = Math.min(this.top, y);
    this.bottom = Math.max(this.bottom, y);
  }
}

// Which of the pictures shown become frames, when each starts, its delays
// and the part of the screen it rewrites; times are in ms since the
// recording started. A frame is { picture, start, delays, area }: its
// delays are its own, then any repeats that carry the rest of a long one.
export class FrameTimeline {
  constructor() {
    // the picture on the screen, and whether it is newer than the last frame
    this.shownPicture = null;
    this.shownSince = 0;
    this.changed = false;
    // the last frame taken: completed once the next one is taken, when its delay is known
    this.pending = null;
    this.completedFrames = [];
    // the screen as a viewer shows it after the frames so far, and the size
    // and colours of the last of them
    this.screen = new Uint8Array(kScreenWidth * kScreenHeight);
    this.lastWidth = 0;
    this.lastHeight = 0;
    this.lastPalette = null;
    this.coveredWidth = 0;
    this.coveredHeight = 0;
  }

  // `picture` is on the screen from `from` and still is at `until`.
  shown(picture, from, until) {
    if (!samePicture(picture, this.shownPicture)) {
      this.shownPicture = picture;
      this.shownSince = from;
      this.changed = true;
    }
    const due = this.nextFrameAt();
    if (this.changed && until >= due) this.take(Math.max(this.shownSince, due));
  }

  // Until when nothing that is shown could become a frame.
  nextFrameAt() {
    return this.pending ? this.pending.start + kMinFrameMs : 0;
  }

  // Whether a picture shown waits for the last frame's time to be up.
  get waiting() { return this.changed; }

  // The recording ends at `until` with `picture` on the screen; the picture
  // at the end is kept, however short the last frame before it.
  finish(picture, until) {
    this.shown(picture, until, until);
    if (this.changed) this.take(until);
    if (this.pending) this.complete(until);
  }

  // The frames whose delays became known since the last call, oldest first.
  completed() {
    const frames = this.completedFrames;
    this.completedFrames = [];
    return frames;
  }

  take(at) {
    if (this.pending) this.complete(at);
    const area = this.rewrittenBy(this.shownPicture);
    this.pending = { picture: this.shownPicture, start: at, delays: [], area };
    this.changed = false;
    // the whole picture, not only what it rewrote: rows of colour 0 that no
    // frame changed are still rows of the screen
    this.coveredWidth = Math.max(this.coveredWidth, this.shownPicture.width);
    this.coveredHeight = Math.max(this.coveredHeight, this.shownPicture.height);
  }

  // The pending frame lasts until `until`; what one frame cannot hold goes to repeats.
  complete(until) {
    let delay = delayUnits(until) - delayUnits(this.pending.start);
    do {
      this.pending.delays.push(Math.min(delay, kLongestDelay));
      delay -= kLongestDelay;
    } while (delay > 0);
    this.completedFrames.push(this.pending);
    this.pending = null;
  }

  // The part of the screen that differs from `picture`, or all of it where
  // the colours changed, which a viewer would not apply to the pixels it
  // keeps; the screen then shows the picture.
  rewrittenBy(picture) {
    const width = Math.max(this.lastWidth, picture.width), height = Math.max(this.lastHeight, picture.height);
    const repaint = this.lastPalette === null || !sameBytes(this.lastPalette, picture.palette);
    const area = new Area();
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const index = indexAt(picture, x, y);
        if (this.screen[y * kScreenWidth + x] !== index || repaint) area.add(x, y);
        this.screen[y * kScreenWidth + x] = index;
      }
    }
    // a picture like the last still takes its time, as one unchanged pixel
    if (area.empty) area.add(0, 0);
    this.lastPalette = picture.palette;
    this.lastWidth = picture.width;
    this.lastHeight = picture.height;
    return area;
  }
}

// The frames of a timeline encoded into a GIF as they come, so memory stays
// small. `gifenc` is the encoder's module.
export class GifRecording {
  constructor(gifenc) {
    this.encoder = gifenc.GIFEncoder();
    this.timeline = new FrameTimeline();
  }

  // `picture` is on the screen from `from` (ms since the start) and still is at `until`.
  shown(picture, from, until) {
    this.timeline.shown(picture, from, until);
    this.writeCompleted();
  }

  // Ends the recording at `until`; gives the file's bytes.
  finish(picture, until) {
    this.timeline.finish(picture, until);
    this.writeCompleted();
    this.encoder.finish();
    const bytes = this.encoder.bytes();
    // the file's screen is what the frames covered, not the first frame
    const view = new DataView(bytes.buffer, bytes.byteOffset);
    view.setUint16(kScreenSizeOffset, this.timeline.coveredWidth, true);
    view.setUint16(kScreenSizeOffset + 2, this.timeline.coveredHeight, true);
    return bytes;
  }

  writeCompleted() {
    for (const frame of this.timeline.completed()) this.write(frame);
  }

  // gifenc puts every frame at the screen's top-left corner, so a frame
  // reaches from there to the far corner of its area; the rest of that
  // rectangle shows what the screen showed already. A repeat is one pixel.
  write(frame) {
    const [own, ...repeats] = frame.delays;
    this.put(frame.picture, frame.area.right + 1, frame.area.bottom + 1, own);
    for (const delay of repeats) this.put(frame.picture, 1, 1, delay);
  }

  // Writes the top-left `width` x `height` of the screen showing `picture`,
  // to stay `delay` hundredths.
  put(picture, width, height, delay) {
    const indices = new Uint8Array(width * height);
    for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) indices[y * width + x] = indexAt(picture, x, y);
    const palette = [];
    for (let i = 0; i < picture.palette.length; i += 3) palette.push([...picture.palette.subarray(i, i + 3)]);
    this.encoder.writeFrame(indices, width, height, { palette, delay: delay * kMsPerDelayUnit, dispose: kDisposeDoNot });
  }
}

// A recording in real time of the pictures the page shows, from `picture`
// on. A picture that comes before the last frame has had its time is looked
// at again when that time is up, and taken if it is still there.
export class LiveRecording {
  constructor(gifenc, picture, clock = () => performance.now()) {
    this.gif = new GifRecording(gifenc);
    this.clock = clock;
    this.started = clock();
    this.timer = 0;
    this.show(picture);
  }

  // `picture` is on the screen from now on.
  show(picture) {
    clearTimeout(this.timer);
    this.picture = picture;
    const now = this.clock() - this.started;
    this.gif.shown(picture, now, now);
    const timeline = this.gif.timeline;
    if (timeline.waiting) this.timer = setTimeout(() => this.show(this.picture), timeline.nextFrameAt() - now);
  }

  // Ends the recording now; gives the file's bytes.
  stop() {
    clearTimeout(this.timer);
    return this.gif.finish(this.picture, this.clock() - this.started);
  }
}
