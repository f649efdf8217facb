#include "backends/window/presenter.h"

#include <algorithm>
#include <cstdio>

#include "options.h"
#include "program_texts.h"

namespace rc {

namespace {
// Room left around the window for the desktop's panels and the title bar.
constexpr double kDesktopShare = 0.9;
constexpr int kArgbBytes = static_cast<int>(sizeof(uint32_t));
// How long a page of the glosses stays, when they take more than one: time
// to read its lines.
constexpr std::chrono::milliseconds kGlossPage{4000};

// Makes `texture` hold an image `width` x `height` of the renderer's, made
// anew only when it has none of that size.
void fit_texture(SDL_Renderer* renderer, SDL_Texture*& texture, int access, int width, int height) {
  int made_width = 0, made_height = 0;
  if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &made_width, &made_height) == 0 &&
      made_width == width && made_height == height)
    return;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
}
}  // namespace

WindowPresenter::WindowPresenter(const Options& options, TeachingView& view, const TeachingControls& controls)
    : options_(options), view_(view), controls_(controls) {}

WindowPresenter::~WindowPresenter() {
  if (badge_texture_) SDL_DestroyTexture(badge_texture_);
  if (panel_texture_) SDL_DestroyTexture(panel_texture_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool WindowPresenter::open() {
  panel_shown_ = options_.source_panel;
  const auto width_at = [&](int factor) { return kPictureWidth * factor + (panel_shown_ ? panel_width_at(factor) : 0); };
  int factor = options_.scale.value_or(0);
  if (factor == 0) {
    SDL_Rect desktop;
    factor = 1;
    if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
      factor = std::max(1, std::min(static_cast<int>(desktop.w * kDesktopShare) / kPictureWidth,
                                    static_cast<int>(desktop.h * kDesktopShare) / kPictureHeight));
      // the panel beside the picture fits the desktop's usable width too,
      // which leaves out its panels already: the window's frame is a few
      // pixels wide, and the room kept above is for its title bar
      while (factor > 1 && width_at(factor) > desktop.w) --factor;
    }
  }
  // Hidden until the renderer is made: making one may replace the window
  // with a new one, and a window that came and went would confuse anyone
  // (or any test) that found it first.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options_.program.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width_at(factor), kPictureHeight * factor, flags);
  if (window_) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    std::fprintf(stderr, "%s: cannot open the window: %s\n", options_.program.c_str(), SDL_GetError());
    return false;
  }
  set_minimum_size();
  SDL_ShowWindow(window_);
  return true;
}

// The window is never smaller than the picture at 1x, 640 x 480 of its
// drawable's pixels (and the panel beside it while shown), however many
// of them a window unit is on a high-DPI desktop.
void WindowPresenter::set_minimum_size() {
  int window_width, window_height, drawable_width, drawable_height;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  SDL_GetRendererOutputSize(renderer_, &drawable_width, &drawable_height);
  const auto units = [](int pixels, int window, int drawable) { return (pixels * window + drawable - 1) / drawable; };
  const int minimum_width = kPictureWidth + (panel_shown_ ? kPanelWidth : 0);
  SDL_SetWindowMinimumSize(window_, units(minimum_width, window_width, drawable_width),
                           units(kPictureHeight, window_height, drawable_height));
}

void WindowPresenter::keep_minimum_size() {
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
  int width, height, min_width, min_height;
  SDL_GetWindowSize(window_, &width, &height);
  SDL_GetWindowMinimumSize(window_, &min_width, &min_height);
  if (width < min_width || height < min_height)
    SDL_SetWindowSize(window_, std::max(width, min_width), std::max(height, min_height));
}

void WindowPresenter::show(const IndexedImage& picture) {
  fit_texture(renderer_, texture_, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
  uint32_t colours[256] = {};
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    const Rgb c = picture.palette[i];
    colours[i] = 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
  }
  picture_size_ = {picture.width, picture.height};
  rgb_.resize(picture.pixels.size());
  std::transform(picture.pixels.begin(), picture.pixels.end(), rgb_.begin(), [&](uint8_t i) { return colours[i]; });
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), picture.width * kArgbBytes);
}

// The title keeps to ASCII: on X11, SDL converts a title through the C
// library's locale for the old property (WM_NAME) before it writes the one
// desktops show (_NET_WM_NAME), and in the C locale, the programs', a
// character beyond Latin-1 such as an em dash fails that and leaves the
// shown title as it was. (A UTF-8 locale is no way out: SDL 2.26 then
// overreads its own buffer for every non-ASCII key typed.)
void WindowPresenter::show_state(const std::string& title, const std::string& badge) {
  if (gone_) return;
  SDL_SetWindowTitle(window_, title.c_str());
  if (badge != badge_text_) {
    badge_text_ = badge;
    make_badge();
  }
  present();
}

// The badge's texture, none while there is nothing to show.
void WindowPresenter::make_badge() {
  if (badge_text_.empty()) {
    if (badge_texture_) SDL_DestroyTexture(badge_texture_);
    badge_texture_ = nullptr;
    return;
  }
  badge_ = badge_of(badge_text_);
  fit_texture(renderer_, badge_texture_, SDL_TEXTUREACCESS_STATIC, badge_.width, badge_.height);
  if (badge_texture_) SDL_UpdateTexture(badge_texture_, nullptr, badge_.pixels.data(), badge_.width * kArgbBytes);
}

// Scaled sharply: every mode fills the 4:3 picture, letterboxed in black,
// the source panel beside it when shown; the badge in the top-right corner
// left of the panel, at the picture's scale.
void WindowPresenter::present() {
  if (gone_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int width, height;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const WindowLayout layout = window_layout(width, height, panel_shown_);
  const SDL_Rect& place = layout.picture;
  if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &place);
  if (panel_shown_) {
    update_panel(layout.panel_height);
    if (panel_texture_) SDL_RenderCopy(renderer_, panel_texture_, nullptr, &layout.panel);
  }
  if (badge_texture_) {
    const int right = panel_shown_ ? place.x + place.w : width;
    const SDL_Rect badge = badge_place(badge_, std::max(1, place.w / kPictureWidth), right);
    SDL_RenderCopy(renderer_, badge_texture_, nullptr, &badge);
  }
  SDL_RenderPresent(renderer_);
}

// Where the history stands, while the program is held: the panel's status,
// the call and line the picture shown followed, and where it stands among
// the pictures kept.
std::string WindowPresenter::history_status() const {
  if (!controls_.paused()) return "";
  const HistorySpan span = view_.span();
  if (span.empty()) return "no pictures kept";
  char text[96];
  std::snprintf(text, sizeof text, "call %llu, line %u: picture %zu of %zu",
                static_cast<unsigned long long>(view_.call_number()), view_.place().line, span.shown + 1, span.end);
  return text;
}

// Draws the panel, `height` pixels high, where what it shows changed: the
// view reads the run's latest calls and texts, which costs little when
// nothing changed, and present() calls this at most once a frame while the
// program runs. Its rows are made anew each time, which costs a few
// microseconds; only those that changed are drawn and handed to the
// texture: while the program runs, the calls change at every frame and
// the source, the glosses and the help hardly ever.
void WindowPresenter::update_panel(int height) {
  view_.refresh();
  // other texts: the page with the newest of them first, for its full time
  if (view_.glosses() != glosses_) {
    glosses_ = view_.glosses();
    gloss_page_ = 0;
    gloss_turn_at_ = std::chrono::steady_clock::now() + kGlossPage;
  }
  const SourceFile* source = program_source(view_.place().file);
  const PanelContent content{.place = view_.place(),
                             .source = source ? source->text : std::string_view{},
                             .calls = view_.calls(),
                             .glosses = glosses_,
                             .status = typed_.empty() ? history_status() : typed_,
                             .waiting = view_.waiting(),
                             .kept = view_.kept_note(),
                             .gloss_page = gloss_page_,
                             .stack = view_.stack(),
                             .deepest = view_.deepest(),
                             .depths = view_.depth_series(),
                             .origin = origin_};
  const int rows = height / kPanelRowHeight;
  gloss_paged_ = gloss_pages(content, rows) > 1;
  std::vector<PanelRow> shown = panel_rows(content, rows);
  if (!panel_texture_ || panel_.height != height) {
    panel_ = blank_panel(height);
    panel_rows_.clear();
    fit_texture(renderer_, panel_texture_, SDL_TEXTUREACCESS_STATIC, panel_.width, panel_.height);
  }
  const auto [first, end] = redraw_panel(panel_, panel_rows_, shown);
  panel_rows_ = std::move(shown);
  if (!panel_texture_ || first == end) return;
  const SDL_Rect band{0, first * kPanelRowHeight, panel_.width, (end - first) * kPanelRowHeight};
  SDL_UpdateTexture(panel_texture_, &band, panel_.pixels.data() + static_cast<size_t>(band.y) * panel_.width,
                    panel_.width * kArgbBytes);
}

void WindowPresenter::show_typed(std::string typed) {
  typed_ = std::move(typed);
  present();
}

void WindowPresenter::show_origin(std::optional<PixelOrigin> origin) {
  origin_ = std::move(origin);
  present();
}

std::optional<SDL_Point> WindowPresenter::picture_pixel_at(int x, int y) const {
  if (!texture_) return std::nullopt;
  Extent window, drawable;
  SDL_GetWindowSize(window_, &window.width, &window.height);
  SDL_GetRendererOutputSize(renderer_, &drawable.width, &drawable.height);
  return rc::picture_pixel_at({x, y}, window, drawable, panel_shown_, picture_size_);
}

int WindowPresenter::wait_ms(int timeout) const {
  if (!panel_shown_ || !gloss_paged_) return timeout;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(gloss_turn_at_ - std::chrono::steady_clock::now());
  const int ms = std::max(0, static_cast<int>(left.count()));
  return timeout < 0 ? ms : std::min(timeout, ms);
}

bool WindowPresenter::turn_gloss_page() {
  if (!panel_shown_ || !gloss_paged_ || std::chrono::steady_clock::now() < gloss_turn_at_) return false;
  ++gloss_page_;
  gloss_turn_at_ = std::chrono::steady_clock::now() + kGlossPage;
  return true;
}

void WindowPresenter::toggle_panel() {
  int window_width, window_height, drawable_width, drawable_height;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  SDL_GetRendererOutputSize(renderer_, &drawable_width, &drawable_height);
  const int factor = std::max(1, window_layout(drawable_width, drawable_height, panel_shown_).picture.w / kPictureWidth);
  const int units = (panel_width_at(factor) * window_width + drawable_width - 1) / drawable_width;
  panel_shown_ = !panel_shown_;
  set_minimum_size();
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
  const int width = panel_shown_ ? window_width + units : window_width - units;
  SDL_SetWindowSize(window_, width, window_height);
  // grown past the desktop's right edge, it moves left as far as it can
  SDL_Rect desktop;
  int x, y;
  SDL_GetWindowPosition(window_, &x, &y);
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) == 0 &&
      x + width > desktop.x + desktop.w)
    SDL_SetWindowPosition(window_, std::max(desktop.x, desktop.x + desktop.w - width), y);
}

void WindowPresenter::toggle_full_screen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowPresenter::flash() { SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY); }

}  // namespace rc
