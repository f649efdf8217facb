// Presenting, on the window's thread: the window and its renderer, the
// picture sharply scaled into its letterboxed 4:3 place, the badge of the
// teaching state over it, the source panel beside it while shown, and the
// title. The pictures come as the program published them (or as the
// history kept them); nothing drawn here ever reaches them.
#pragma once
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/controls.h"
#include "backends/teaching_view.h"
#include "backends/window/badge.h"
#include "backends/window/source_panel.h"
#include "image.h"

namespace rc {

struct Options;

class WindowPresenter {
 public:
  // The panel shows `view`, and while `controls` hold the program where
  // the history stands.
  WindowPresenter(const Options& options, TeachingView& view, const TeachingControls& controls);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Opens the window, titled with the program's name, at --scale or the
  // largest whole factor that fits the desktop (with the source panel
  // beside the picture under --source-panel), in full screen with
  // --fullscreen; false, with the reason on standard error, when it cannot.
  bool open();
  SDL_Window* window() const { return window_; }

  // From now on `picture` is shown, until the next: its colours go into
  // the picture's texture. Presented at the next present().
  void show(const IndexedImage& picture);
  // The teaching state: the window's title, and the badge's text (none
  // while empty); presents at once.
  void show_state(const std::string& title, const std::string& badge);
  // The panel's status says `typed` (what is typed into it, or what came of
  // it) rather than where the history stands, until it is empty again;
  // presents at once.
  void show_typed(std::string typed);
  // The panel shows where a pixel clicked came from, over its status,
  // until it is given none again; presents at once.
  void show_origin(std::optional<PixelOrigin> origin);
  // The pixel of the picture shown under the point (x, y) of the window,
  // in the window's units as the mouse gives them; none off the picture.
  std::optional<SDL_Point> picture_pixel_at(int x, int y) const;
  // Whether the source panel is shown beside the picture.
  bool panel_shown() const { return panel_shown_; }
  // How long the window's event loop may wait for an event, `timeout` ms
  // at most (for ever when negative), so that the glosses' next page comes
  // on time while they take more than one.
  int wait_ms(int timeout) const;
  // Turns to the glosses' next page when its time has come; true when it
  // did, and the window is to be presented again.
  bool turn_gloss_page();
  // Draws the window anew: the picture, the panel while shown (its rows
  // drawn anew where what it shows changed), the badge.
  void present();

  // Ctrl+S: shows or hides the panel. Out of full screen the window grows
  // by the panel's width, so the picture keeps its factor, and shrinks
  // back by as much.
  void toggle_panel();
  // Alt+Enter.
  void toggle_full_screen();
  // A desktop that ignores the minimum (or none at all, or another client)
  // may still make the window smaller; it is given its minimum back.
  void keep_minimum_size();
  // Flashes the window briefly, to tell of a key dropped.
  void flash();
  // The window was taken away from outside: nothing is shown any more.
  // On any thread.
  void lose() { gone_ = true; }

 private:
  void set_minimum_size();
  void make_badge();
  void update_panel(int height);
  std::string history_status() const;

  const Options& options_;
  TeachingView& view_;
  const TeachingControls& controls_;
  std::atomic<bool> gone_ = false;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // The picture, coloured.
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> rgb_;
  Extent picture_size_;
  // The badge.
  std::string badge_text_;
  ArgbImage badge_;
  SDL_Texture* badge_texture_ = nullptr;
  // The source panel: its rows as drawn into its image and texture, which
  // are drawn anew only where they change.
  bool panel_shown_ = false;
  std::string typed_;
  std::optional<PixelOrigin> origin_;
  ArgbImage panel_;
  std::vector<PanelRow> panel_rows_;
  SDL_Texture* panel_texture_ = nullptr;
  // The glosses shown, their page, and when the next is due while they
  // take more than one.
  std::vector<std::string> glosses_;
  size_t gloss_page_ = 0;
  bool gloss_paged_ = false;
  std::chrono::steady_clock::time_point gloss_turn_at_;
};

}  // namespace rc
