// The teaching view beside the picture: the program's own source with the
// line of the latest service call highlighted and kept in view, that call
// and the seven before it, the history's timeline, and the English of the
// texts on the screen. The module of the run tells it what to show (its
// view: file, line, calls, glosses, history); this only draws it, so the
// window and the page show the same.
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

export class TeachingPanel {
  constructor() {
    this.sources = new Map();  // path -> text, of the run's program
    this.file = null;          // the file shown
    this.lines = [];           // its line elements, by line - 1
    this.current = null;       // the highlighted line element
    this.view = null;          // the view shown last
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
    $("source-file").replaceChildren();
    this.showFile(null);
    $("calls").replaceChildren();
    this.showGloss([]);
    this.showHistory(null, false);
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
    source.replaceChildren(...(path === null ? [] : this.lines));
    source.scrollTop = 0;
    this.forgetLayout();
  }

  // The panel's measures, read again at the next highlight: after a new
  // file, a resize, or a scroll by the user.
  forgetLayout() {
    this.lineHeight = this.lineTop = this.panelHeight = this.scrolled = null;
  }

  // Shows the view the module told: the file and line of the call, the
  // calls, the glosses and the history; `held` says whether the history
  // may be moved through.
  show(view, held) {
    this.view = view;
    if (view.file && this.sources.has(view.file)) this.showFile(view.file);
    this.highlight(view.file === this.file ? view.line : 0);
    const calls = $("calls");
    while (calls.children.length > view.calls.length) calls.lastElementChild.remove();
    while (calls.children.length < view.calls.length) calls.append(document.createElement("li"));
    view.calls.forEach((call, i) => put(calls.children[i], "textContent", call));
    this.showGloss(view.glosses);
    this.showHistory(view.history, held);
  }

  // Highlights line `line` of the file shown (0: none) and scrolls the
  // panel, not the page, to keep it in view.
  highlight(line) {
    const element = this.lines[line - 1] ?? null;
    if (element === this.current) return;
    this.current?.classList.remove("current");
    this.current = element;
    if (!element) return;
    element.classList.add("current");
    // Every line is one line high, so its place follows from its number
    // and the panel's layout need not be read (and so redone) at every
    // call: the page draws on the program's time.
    const source = $("source");
    if (!this.lineHeight) {
      this.lineHeight = element.offsetHeight;
      this.lineTop = this.lines[0].offsetTop;
    }
    const height = this.panelHeight ?? (this.panelHeight = source.clientHeight);
    const top = this.lineTop + (line - 1) * this.lineHeight;
    const scrolled = this.scrolled ?? source.scrollTop;
    if (top < scrolled || top + this.lineHeight > scrolled + height) {
      this.scrolled = Math.round(Math.max(0, top - (height - this.lineHeight) / 2));
      source.scrollTop = this.scrolled;
    }
  }

  // The English of the texts on the screen, a line each; hidden when none has one.
  showGloss(glosses) {
    put($("gloss"), "textContent", glosses.join("\n"));
    put($("gloss"), "hidden", glosses.length === 0);
  }

  // The timeline: its range the positions kept, its value the one shown;
  // it and its buttons work while the program is held.
  showHistory(history, held) {
    const timeline = $("timeline");
    const kept = Boolean(history && history.end > history.first);
    const usable = held && kept;
    put(timeline, "min", String(kept ? history.first : 0));
    put(timeline, "max", String(kept ? history.end - 1 : 0));
    put(timeline, "value", String(kept ? history.shown : 0));
    put(timeline, "disabled", !usable);
    put($("back"), "disabled", !usable || history.shown <= history.first);
    put($("forward"), "disabled", !usable || !history.inHistory);
    let text = "";
    if (kept) {
      const where = history.inHistory ? `picture ${history.shown - history.first + 1} of ${history.end - history.first}`
        : "live";
      const from = history.first > 0 ? `history from ${secondsText(history.firstMs)}, older pictures dropped`
        : `history from ${secondsText(history.firstMs)}`;
      text = `${where}; ${from}`;
    }
    put($("history-from"), "textContent", text);
  }

  // The call and its site of the view shown, for the page's frame event.
  siteOfView() {
    const view = this.view;
    if (!view || !view.file) return { call: null, site: null };
    return { call: view.calls[0] ?? null, site: `${view.file}:${view.line}` };
  }
}
