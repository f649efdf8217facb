#include "session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cp866.h"
#include "fonts.h"

namespace rc {

namespace {

// The keys of a --keys script, parsed before the run.
class ParsedScript final : public ScriptSource {
 public:
  explicit ParsedScript(std::vector<ScriptKey> keys) : keys_(std::move(keys)) {}
  std::optional<ScriptKey> peek() override {
    if (next_ == keys_.size()) return std::nullopt;
    return keys_[next_];
  }
  void pop() override { ++next_; }

 private:
  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
};

// The characters of standard input as keys, read only when the program
// wants the next one, so a person can type into a headless run too.
class StdinScript final : public ScriptSource {
 public:
  std::optional<ScriptKey> peek() override {
    while (!next_ && !ended_) read_next();
    return next_;
  }
  void pop() override { next_.reset(); }

 private:
  void read_next() {
    int lead = std::getchar();
    if (lead == EOF) {
      ended_ = true;
      return;
    }
    // a carriage return of a CR LF line end is not a key of its own
    if (lead == '\r') return;
    std::string bytes(1, static_cast<char>(lead));
    const int kContinuations = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    for (int i = 0; i < kContinuations; ++i) {
      int c = std::getchar();
      if (c == EOF) break;
      bytes += static_cast<char>(c);
    }
    size_t pos = 0;
    if (auto key = key_for_char(next_utf8(bytes, pos))) next_ = ScriptKey{*key, 0};
  }

  std::optional<ScriptKey> next_;
  bool ended_ = false;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the key script " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr double kFrameMs = 1000.0 / 60;  // a window shows at most 60 pictures a second
constexpr int kCellWidth = 8;
constexpr int kTallCell = 16;    // the text screen, and console text over 480 lines
constexpr int kShortCell = 14;   // console text over 350 lines
constexpr int kShortScreenHeight = 350;
constexpr int kTextScreenWidth = kTextColumns * kCellWidth;
constexpr int kTextScreenHeight = kTextRows * kTallCell;
// Console text is drawn as the PC's text cursor drew it: light grey
// glyphs on cells of colour 0.
constexpr int kConsoleInk = LIGHTGRAY;
constexpr int kConsolePaper = BLACK;

const uint8_t* cell_glyph(uint8_t code, int cell_height) {
  return cell_height == kShortCell ? kFont8x14[code] : kFont8x16[code];
}

// A message of the platform's own on standard error, after what the
// program has written so far.
void warn(const Options& options, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", options.program.c_str(), message.c_str());
}

}  // namespace

Session::Session(Options options, std::unique_ptr<Backend> backend)
    : options_(std::move(options)), backend_(std::move(backend)) {
  if (options_.keys) {
    std::string text = *options_.keys, source = "--keys";
    if (!text.empty() && text.front() == '@') {
      source = text.substr(1);
      text = read_file(source);
    }
    script_ = std::make_unique<ParsedScript>(parse_key_script(text, source));
  } else if (options_.headless()) {
    script_ = std::make_unique<StdinScript>();
  }
  if (options_.time_limit_ms) time_limit_ = static_cast<double>(*options_.time_limit_ms);
  else if (options_.headless()) time_limit_ = kDefaultHeadlessLimitMs;

  std::string error;
  if (!options_.trace_path.empty() && !trace.open(options_.trace_path, &error)) throw std::runtime_error(error);
  if (!options_.snapshot_dir.empty()) {
    std::error_code code;
    std::filesystem::create_directories(options_.snapshot_dir, code);
    if (code) {
      // the snapshots only watch the run: it goes on without them, and the
      // snapshots that then fail too are not reported again
      warn(options_, "cannot make the snapshot folder " + options_.snapshot_dir + ": " + code.message());
      snapshot_failed_ = true;
    }
  }
  // a window records what it shows itself, in real time
  if (!options_.record_path.empty() && !backend_->records_itself()) {
    recorder_ = std::make_unique<Recorder>(options_.record_path);
    if (!recorder_->ok()) {
      // like the snapshots, the run goes on without it
      warn(options_, recorder_->error());
      recorder_.reset();
    }
  }
  stdout_is_terminal_ = isatty(STDOUT_FILENO);
}

Session::~Session() = default;

// --- clock ---

// A delay ends at a deadline counted from the previous one, not from the
// moment it is called, so the time spent drawing between delays and the
// lateness of every wake-up do not add up: a thousand delay(1) take one
// second. After a longer pause (a key wait) the count starts afresh.
void Session::delay(unsigned ms) {
  const double kCatchUpMs = 50;
  // a wait of a frame or more shows the picture as it is now
  publish_frame(ms >= kFrameMs);
  const double start = now();
  deadline_ = deadline_ >= start - kCatchUpMs ? deadline_ + ms : start + ms;
  record(start, deadline_);
  wait_until(deadline_, false);
}

void Session::wait_until(double until, bool stop_at_key) {
  trace.flush();
  const bool limited = until > time_limit_;
  const double stop = limited ? time_limit_ : until;
  Key key;
  while (backend_->wait(stop, key) == WaitEnd::Key) {
    queue_key(key);
    if (stop_at_key) return;
  }
  if (limited) {
    end_run(kExitTimeLimit, "the run has passed its time limit of " + std::to_string(static_cast<long>(time_limit_)) +
                                " ms of program time");
  }
}

// --- keys ---

void Session::queue_key(Key key) {
  if (!keys_.push(key)) backend_->key_dropped();
}

// A script key is pressed once the program has taken every earlier key,
// and its wait has passed since then.
bool Session::press_due_script_key() {
  if (keys_.has_code() || !script_) return false;
  auto next = script_->peek();
  if (!next || taken_at_ + next->wait_ms > now()) return false;
  queue_key(next->key);
  script_->pop();
  return true;
}

void Session::await_key() {
  std::fflush(stdout);
  publish_frame(true);
  const double start = now();
  bool waited = false;
  while (!keys_.has_code()) {
    if (press_due_script_key()) continue;
    auto next = script_ ? script_->peek() : std::nullopt;
    if (!next && !backend_->has_keyboard()) {
      end_run(kExitNoKeysLeft, "the program waits for a key at " + std::to_string(ms()) +
                                   " ms of program time, and no key is left to press");
    }
    wait_until(next ? taken_at_ + next->wait_ms : kForever, true);
    waited = true;
  }
  // Waiting for a key is a pause of the program, not lateness of its
  // delays: without this, the delays after a key wait shorter than the
  // catch-up margin would end at once, catching up on the wait.
  if (waited) deadline_ = now();
  record(start, now());
}

bool Session::key_waiting() {
  publish_frame(false);
  record(now(), now());
  Key key;
  while (backend_->wait(now(), key) == WaitEnd::Key) queue_key(key);
  press_due_script_key();
  return keys_.has_code();
}

void Session::note_taken() {
  if (!keys_.has_code()) taken_at_ = now();
}

int Session::take_code() {
  int code = keys_.take_code();
  note_taken();
  return code;
}

Key Session::take_key() {
  Key key = keys_.take_key();
  note_taken();
  return key;
}

// --- console ---

void Session::echo(std::string_view cp866) {
  for (char c : cp866) {
    if (c == '\n') text_.write(kKeyEnter);
    text_.write(static_cast<uint8_t>(c));
  }
  if (!backend_->echoes_console()) return;
  std::fputs(cp866_to_utf8(cp866).c_str(), stdout);
  if (stdout_is_terminal_) std::fflush(stdout);
}

void Session::write_console(std::string_view utf8) { echo(to_cp866(utf8)); }

void Session::clear_console() {
  text_.reset(text_.rows());
  if (backend_->echoes_console() && stdout_is_terminal_) {
    // the terminal is the text screen: clear it and home its cursor
    std::fputs("\x1b[2J\x1b[H", stdout);
    std::fflush(stdout);
  }
}

void Session::read_line() {
  const size_t kLineCapacity = 127;  // the longest line the console buffer took
  snapshot();
  line.clear();
  for (;;) {
    await_key();
    Key key = take_key();
    if (key.code == 0) continue;  // function and cursor keys type nothing
    if (key.code == kKeyEnter) {
      echo("\n");
      break;
    }
    if (key.code == kKeyBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      text_.erase_back();
      if (backend_->echoes_console()) std::fputs("\b \b", stdout);
      continue;
    }
    if ((key.code < kKeySpace && key.code != kKeyTab) || line.size() == kLineCapacity) continue;
    line += static_cast<char>(key.code);
    echo(std::string_view(line).substr(line.size() - 1));
  }
  line_pos = 0;
  line_pending = true;
}

// --- graphics ---

void Session::fail_not_initialized() {
  write_console("BGI Error: Graphics not initialized (use InitGraph)\n");
  throw ProgramEnd{1};
}

int Session::cell_height() const {
  return graphics_on && raster.height() == kShortScreenHeight ? kShortCell : kTallCell;
}

// A mode switch starts every mode afresh, as the adapter did: black pages,
// the default drawing state, and the console's cursor at the top left.
void Session::enter_graphics(int width, int height, int pages) {
  raster.reset(width, height, pages);
  draw = DrawState{};
  graphics_on = true;
  text_.reset(height / cell_height());
  text_.set_listener(this);
}

void Session::leave_graphics() {
  graphics_on = false;
  text_.set_listener(nullptr);
  text_.reset(kTextRows);
}

void Session::cell_written(int column, int row, uint8_t code) {
  const int height = cell_height();
  raster.glyph(raster.visual_page(), cell_glyph(code, height), height, column * kCellWidth, row * height, kConsoleInk,
               kConsolePaper);
}

void Session::scrolled() { raster.scroll_up(raster.visual_page(), cell_height()); }

// --- recording ---

IndexedImage Session::shown_picture() const {
  IndexedImage image;
  image.palette.assign(kStandardPalette.begin(), kStandardPalette.end());
  if (graphics_on) {
    image.width = raster.width();
    image.height = raster.height();
    const uint8_t* pixels = raster.page_pixels(raster.visual_page());
    image.pixels.assign(pixels, pixels + image.width * image.height);
    image.palette[0] = kStandardPalette[draw.background];
    return image;
  }
  Raster text;
  text.reset(kTextScreenWidth, kTextScreenHeight, 1);
  for (int row = 0; row < text_.rows(); ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      text.glyph(0, kFont8x16[text_.cell(column, row)], kTallCell, column * kCellWidth, row * kTallCell, kConsoleInk,
                 kConsolePaper);
    }
  }
  image.width = text.width();
  image.height = text.height();
  image.pixels.assign(text.page_pixels(0), text.page_pixels(0) + image.width * image.height);
  return image;
}

void Session::snapshot() {
  if (options_.snapshot_dir.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "%03d.png", ++snapshot_count_);
  std::string error;
  if (!write_png((std::filesystem::path(options_.snapshot_dir) / name).string(), shown_picture(), &error) &&
      !snapshot_failed_) {
    // say it once; the run itself goes on
    warn(options_, error);
    snapshot_failed_ = true;
  }
}

// Building the picture costs a copy of the screen, so a wait that is over
// before the recording could take a frame does not build it.
void Session::record(double from, double until) {
  if (!recorder_ || until < recorder_->next_frame_at()) return;
  recorder_->shown(shown_picture(), from, until);
}

// --- showing ---

void Session::show_frames(std::function<void()> changed) {
  frame_changed_ = std::move(changed);
  publish_frame(true);
}

// The picture is copied at the program's waits only, so a window never
// shows a page half-way through a drawing call, and drawing costs nothing
// extra; one copy a frame is a few microseconds.
void Session::publish_frame(bool now) {
  if (!frame_changed_) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - last_frame_time_ < std::chrono::duration<double, std::milli>(kFrameMs)) return;
  last_frame_time_ = time;
  IndexedImage picture = shown_picture();
  {
    std::lock_guard lock(frame_mutex_);
    if (picture.width == frame_.width && picture.pixels == frame_.pixels && picture.palette == frame_.palette) return;
    frame_ = std::move(picture);
    ++frame_version_;
  }
  frame_changed_();
}

bool Session::latest_frame(uint64_t& version, IndexedImage& frame) {
  std::lock_guard lock(frame_mutex_);
  if (frame_version_ == version) return false;
  version = frame_version_;
  frame = frame_;
  return true;
}

// --- ending ---

void Session::end_run(int code, const std::string& message) {
  warn(options_, message);
  throw ProgramEnd{code};
}

void Session::finish() {
  snapshot();
  if (recorder_ && !recorder_->finish(shown_picture(), now())) warn(options_, recorder_->error());
  std::fflush(stdout);
  trace.close();
}

}  // namespace rc
