// In-process runs of the services for unit tests: a headless session that
// is the current one for the life of the object.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "backends/headless/headless.h"
#include "screen.h"
#include "session/session.h"

namespace rc::test {

class HeadlessRun {
 public:
  // A headless run pressing the keys of `script` (key-script syntax).
  explicit HeadlessRun(const std::string& script = "", Options options = {}) {
    options.program = "test";
    options.backend = "headless";
    options.keys = script;
    backend_ = make_headless_backend(options);
    session_ = std::make_unique<Session>(options, backend_->device());
    set_session(session_.get());
  }
  ~HeadlessRun() { set_session(nullptr); }

  Backend& backend() { return *backend_; }
  Session& session() { return *session_; }

  // Runs `body` as a program would run; gives 0 when it returns, or the
  // exit code it ended with.
  int run(const std::function<void()>& body) {
    try {
      body();
      return 0;
    } catch (const ProgramEnd& end) {
      return end.code;
    }
  }

 private:
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Session> session_;
};

// A headless run with graphics started as the programs start them, in the
// best mode (640 x 480), for tests that draw.
class HeadlessGraphics : public HeadlessRun {
 public:
  HeadlessGraphics() {
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    started_ = graphresult() == grOk;
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace rc::test
