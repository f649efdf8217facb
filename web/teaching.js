// The teaching view beside the picture: the program's own source with the
// line of the latest service call highlighted and kept in view, that call
// and the seven before it, the history's timeline, the English of the
// texts on the screen, the chain of the program's own routines it stands
// in with a strip of its depth over program time, and, while it is held,
// where a pixel clicked got its colour. The module of the run tells it
// what to show (its view: file, line, calls, glosses, history, stack,
// series, depth; a pixel's origin); this only draws it, so the window and
// the page show the same.
//
// It draws the latest view told, at a frame of the browser's: the module
// may tell several in a frame. Every frame that changes the page holds
// the program while the browser lays it out and paints it, some 2 to 3 ms,
// and a hold longer than the session's catch-up (50 ms of program time,
// 3 ms of real time at 16×) loses its time for good. So while the program
// runs the view is drawn once a frame at 1× and slower, and once every
// `speed` frames faster than that, which keeps the holds a small and
// steady share of the program's time; while it is held, at once.
//
// The source is plain text, an element a line (data-line, from 1), so it
// can be selected and copied as it stands, Russian and all.

const $ = (id) => document.getElementById(id);

// Sets an element's property where it differs, so that a view that changed
// little costs the browser little to lay out again.
function put(element, property, value) {
  if (element[property] !== value) element[property] = value;
}

// Seconds of program time as the timeline writes them: "1.2 s".
function secondsText(ms) {
  return `${Number((ms / 1000).toFixed(1))} s`;
}

// The note of a wait for a key, which the status speaks of too.
const kKeyWait = "waiting for a key";

// What the program waits for at the call shown, as the view marks it: ""
// while it does not wait there. Its latest call says which wait it is.
function waitNote(view) {
  if (!view.waiting) return "";
  return /^delay\b/.test(view.calls[0] ?? "") ? "waiting out the delay" : kKeyWait;
}

export class TeachingPanel {
  constructor() {
    this.sources = new Map();  // path -> text, of the run's program
    this.file = null;          // the file shown
    this.lines = [];           // its line elements, by line - 1
    this.current = null;       // the highlighted line element
    // The highlight is a band of its own under the text, moved to the line
    // rather than painted by the line: the line's class says which it is
    // (and the page's hooks read it), and changes nothing to lay out or
    // paint again, so a highlight that moves at every frame costs the
    // program little.
    this.band = document.createElement("span");
    this.band.className = "band";
    this.band.hidden = true;
    this.waitMarked = [];      // the line and the call marked as the program's wait
    this.view = null;          // the view told last
    this.held = false;         // whether the program is held, so that its history may be moved through
    this.speed = 1;            // the run's speed
    this.frameAsked = false;   // whether a frame is asked for to draw the view
    this.timer = null;         // the timer that asks for one later, if any
    this.drawnAt = -Infinity;  // when (performance.now) it was drawn last
    this.stackShown = null;    // the stack rows drawn last, as told (the same array while unchanged)
    this.seriesShown = null;   // and the depth series
    this.origin = null;        // the pixel's origin shown, while held
    $("source-file").addEventListener("change", () => this.showFile($("source-file").value));
    window.addEventListener("resize", () => this.forgetLayout());
    $("source").addEventListener("scroll", () => {
      if ($("source").scrollTop !== this.scrolled) this.scrolled = null;
    });
  }

  // Forgets the run before: a new one gives its sources again.
  reset() {
    this.sources.clear();
    this.view = null;
    this.held = false;
    this.drawnAt = -Infinity;
    $("source-file").replaceChildren();
    this.showFile(null);
    $("calls").replaceChildren();
    this.showGloss([]);
    this.showHistory(null);
    this.showStack([], 0);
    this.showDepth([], 0, 0);
    this.showOrigin(null);
  }

  // One file of the run's sources, as the module gives them at its start.
  addSource(path, text) {
    this.sources.set(path, text);
    const option = document.createElement("option");
    option.value = option.textContent = path;
    $("source-file").append(option);
    // the program's own file first, until a call names another
    if (this.file === null) this.showFile(path);
  }

  // Shows the file at `path` (none: an empty panel), an element a line.
  showFile(path) {
    if (path === this.file) return;
    this.file = path;
    this.current = null;
    const source = $("source");
    source.dataset.file = path ?? "";
    put($("source-file"), "value", path ?? "");
    const text = path === null ? "" : this.sources.get(path) ?? "";
    this.lines = text.replace(/\n$/, "").split("\n").map((line, i) => {
      const element = document.createElement("div");
      element.dataset.line = String(i + 1);
      element.textContent = line;
      return element;
    });
    this.band.hidden = true;
    source.replaceChildren(...(path === null ? [] : [this.band, ...this.lines]));
    source.scrollTop = 0;
    this.forgetLayout();
  }

  // The panel's measures, read again at the next highlight: after a new
  // file, a resize, or a scroll by the user.
  forgetLayout() {
    this.lineHeight = this.lineTop = this.panelHeight = this.scrolled = null;
  }

  // Takes the view the module told: the file and line of the call, the
  // calls, the glosses and the history, drawn soon (see drawSoon).
  show(view) {
    this.view = view;
    this.drawSoon();
  }

  // Says whether the program is held, which lets the history be moved through.
  hold(held) {
    if (held === this.held) return;
    this.held = held;
    // a pixel's origin is the held program's, and a note to hold it is one no longer
    this.showOrigin(null);
    // the timeline at once, as the buttons that the hold enables or disables
    if (this.view) this.showHistory(this.view.history);
    this.drawSoon();
  }

  // Says the run's speed, which sets how often the view is drawn while the program runs.
  runsAt(speed) {
    this.speed = speed;
  }

  // Draws the view at a frame of the browser's soon (see the top of the
  // file), once however often it changes before.
  drawSoon() {
    const kFrameMs = 1000 / 60;
    if (this.held) {
      this.draw();
      return;
    }
    if (this.frameAsked) return;
    const wait = this.drawnAt + kFrameMs * Math.max(1, this.speed) - performance.now();
    if (wait > kFrameMs) {
      this.timer ??= setTimeout(() => {
        this.timer = null;
        this.askFrame();
      }, wait - kFrameMs);
      return;
    }
    clearTimeout(this.timer);
    this.timer = null;
    this.askFrame();
  }

  // Draws the view at the browser's next frame.
  askFrame() {
    this.frameAsked = true;
    requestAnimationFrame(() => {
      this.frameAsked = false;
      this.draw();
    });
  }

  // Draws the latest view told; only what changed is touched.
  draw() {
    const view = this.view;
    if (!view) return;
    this.drawnAt = performance.now();
    if (view.file && this.sources.has(view.file)) this.showFile(view.file);
    // the highlight first: it may scroll, which is cheap while nothing else has changed
    this.highlight(view.file === this.file ? view.line : 0);
    const calls = $("calls");
    while (calls.children.length > view.calls.length) calls.lastElementChild.remove();
    while (calls.children.length < view.calls.length) {
      const item = document.createElement("li");
      item.append("");
      calls.append(item);
    }
    // the text of each line changed in place, not a new text put in: less for the browser to lay out again
    view.calls.forEach((call, i) => put(calls.children[i].firstChild, "data", call));
    this.showWait(waitNote(view));
    this.showGloss(view.glosses);
    this.showHistory(view.history);
    this.showStack(view.stack, view.deepest);
    this.showDepth(view.series, view.depth, view.deepest);
  }

  // Marks the highlighted line and the latest call as the wait the program
  // is in, with `note` ("waiting for a key") after them; "" for none.
  showWait(note) {
    const marked = note ? [this.current, $("calls").firstElementChild].filter(Boolean) : [];
    for (const element of this.waitMarked) {
      if (marked.includes(element)) continue;
      element.classList.remove("waiting");
      delete element.dataset.note;
    }
    for (const element of marked) {
      put(element.dataset, "note", note);
      element.classList.add("waiting");
    }
    this.waitMarked = marked;
    if (this.band.classList.contains("waiting") !== Boolean(note)) this.band.classList.toggle("waiting", Boolean(note));
  }

  // Highlights line `line` of the file shown (0: none) and scrolls the
  // panel, not the page, to keep it in view.
  highlight(line) {
    const element = this.lines[line - 1] ?? null;
    if (element === this.current) return;
    if (element) this.bringIntoView(line);
    this.current?.classList.remove("current");
    this.current = element;
    this.band.hidden = !element;
    element?.classList.add("current");
  }

  // Scrolls the panel to line `line` if it is out of view, and moves the
  // band there. Every line is one line high, so its place follows from its
  // number and the panel's layout need not be read (and so redone) at every
  // call: the page draws on the program's time. It scrolls before anything
  // else of the frame changes, so that scrolling has nothing to lay out.
  bringIntoView(line) {
    const source = $("source");
    if (!this.lineHeight) {
      this.lineHeight = this.lines[0].getBoundingClientRect().height;  // not rounded, as offsetHeight is
      this.lineTop = this.lines[0].offsetTop;
      this.band.style.height = `${this.lineHeight}px`;
      this.band.style.width = `${source.scrollWidth}px`;
    }
    const height = this.panelHeight ?? (this.panelHeight = source.clientHeight);
    const top = this.lineTop + (line - 1) * this.lineHeight;
    const scrolled = this.scrolled ?? source.scrollTop;
    if (top < scrolled || top + this.lineHeight > scrolled + height) {
      this.scrolled = Math.round(Math.max(0, top - (height - this.lineHeight) / 2));
      source.scrollTop = this.scrolled;
    }
    this.band.style.transform = `translateY(${top}px)`;
  }

  // The English of the texts on the screen, a line each; hidden when none has one.
  showGloss(glosses) {
    put($("gloss"), "textContent", glosses.join("\n"));
    put($("gloss"), "hidden", glosses.length === 0);
  }

  // The timeline: while the program is held, its range the positions kept
  // and its value the one shown, and it and its buttons work; while the
  // program runs it stands still at its end, the live picture, rather than
  // change at every picture.
  showHistory(history) {
    const timeline = $("timeline");
    const kept = Boolean(history && history.end > history.first);
    const usable = this.held && kept;
    // running, the range of one step at its end
    const [min, max, value] = usable ? [history.first, history.end - 1, history.shown] : kept ? [0, 1, 1] : [0, 0, 0];
    put(timeline, "min", String(min));
    put(timeline, "max", String(max));
    put(timeline, "value", String(value));
    put(timeline, "disabled", !usable);
    put($("back"), "disabled", !usable || history.shown <= history.first);
    put($("forward"), "disabled", !usable || !history.inHistory);
    put($("goto"), "disabled", !usable);
    let text = "";
    if (kept) {
      const where = history.inHistory ? `picture ${history.shown - history.first + 1} of ${history.end - history.first}`
        : "live";
      // what the history kept, once its cap dropped pictures: from when, and why
      text = `${where}; ${this.view?.kept || `history from ${secondsText(history.firstMs)}`}`;
    }
    put($("history-from"), "textContent", text);
    const call = this.view?.call;
    put($("call-number"), "textContent", usable && call ? `call ${call}` : "");
  }

  // The program's routines, a row each, innermost first: its label as the
  // window writes it ("Link4 × 2,401"), with its function, line and count
  // as data-*, the line and (by the first row) the run's deepest shown
  // after it by the style sheet, so that a row's text is its label alone.
  // Drawn again only when the module told a new stack.
  showStack(rows, deepest) {
    const stack = $("stack");
    if (rows !== this.stackShown) {
      this.stackShown = rows;
      while (stack.children.length > rows.length) stack.lastElementChild.remove();
      while (stack.children.length < rows.length) {
        const item = document.createElement("li");
        item.append("");
        stack.append(item);
      }
      // changed in place, as the calls are: a recursion changes only its row's count and line
      rows.forEach((row, i) => {
        const item = stack.children[i];
        put(item.firstChild, "data", row.label);
        put(item.dataset, "function", row.function);
        put(item.dataset, "line", String(row.line));
        put(item.dataset, "count", String(row.count));
      });
    }
    if (stack.firstElementChild) put(stack.firstElementChild.dataset, "deepest", deepest.toLocaleString("en-US"));
  }

  // The depth strip: a column for each stretch of program time, as high
  // as the deepest the program's routines were in it, the deepest of the
  // run marked; data-now and data-deepest give the depth now and the
  // deepest. Drawn again only when the module told a new series.
  showDepth(series, now, deepest) {
    const strip = $("depth");
    put(strip.dataset, "now", String(now));
    put(strip.dataset, "deepest", String(deepest));
    put(strip, "title", `depth ${now}, deepest ${deepest}`);
    if (series === this.seriesShown) return;
    this.seriesShown = series;
    const context = strip.getContext("2d");
    const { width, height } = strip;
    context.clearRect(0, 0, width, height);
    // four numbers a span: from and to (ms), the shallowest and the deepest
    const kSpan = 4, kTo = 1, kHigh = 3;
    if (series.length === 0) return;
    const from = series[0], to = Math.max(series[series.length - kSpan + kTo], from + 1);
    let highest = 0;
    // the tallest column of each pixel of width
    const columns = new Array(width).fill(0);
    for (let at = 0; at < series.length; at += kSpan) {
      const high = series[at + kHigh];
      highest = Math.max(highest, high);
      const first = Math.min(width - 1, Math.max(0, Math.floor(((series[at] - from) / (to - from)) * width)));
      const last = Math.min(width - 1, Math.max(first, Math.ceil(((series[at + kTo] - from) / (to - from)) * width) - 1));
      for (let c = first; c <= last; ++c) columns[c] = Math.max(columns[c], high);
    }
    const kDepthColour = "#2a5db0", kDeepestColour = "#c0392b";
    columns.forEach((high, c) => {
      if (high === 0) return;
      const tall = Math.max(1, Math.round((high / highest) * height));
      context.fillStyle = high === highest ? kDeepestColour : kDepthColour;
      context.fillRect(c, height - tall, 1, tall);
    });
  }

  // Shows where a pixel got its colour, as the module told it ({text,
  // call, site, ms, before, ...}), or `note` in its place (null and no
  // note: nothing). #pixel-go goes to its call, #pixel-before to the one
  // that changed the pixel before it.
  showOrigin(origin, note = "") {
    this.origin = origin;
    const box = $("pixel-origin");
    put(box, "textContent", origin?.text ?? note);
    for (const [key, value] of [["call", origin?.call], ["site", origin?.site],
      ["time", origin ? (origin.ms / 1000).toFixed(3) : undefined]]) {
      if (origin && origin.call) box.dataset[key] = String(value);
      else delete box.dataset[key];
    }
    put($("pixel-go"), "disabled", !origin?.call);
    put($("pixel-before"), "disabled", !origin?.before);
    put($("pixel-box"), "hidden", !origin && !note);
  }

  // Whether the program waits for a key at the call shown.
  keyWait() {
    return waitNote(this.view ?? {}) === kKeyWait;
  }

  // The call and its site of the view shown, and whether the program
  // waits there, for the page's frame event.
  siteOfView() {
    const view = this.view;
    if (!view || !view.file) return { call: null, site: null, waiting: false };
    return { call: view.calls[0] ?? null, site: `${view.file}:${view.line}`, waiting: Boolean(view.waiting) };
  }
}
