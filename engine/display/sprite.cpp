// Sprites: frames from an image sheet, played in sequences by their own frame stage.
#include "engine/display/display.h"

#include <algorithm>
#include <cmath>

#include "engine/display/display_state.h"
#include "engine/display/image.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine {

using detail::S;

// ---------------------------------------------------------------------------------------------
// Sprites

namespace {
void updateSprites(double now) {
  auto& v = S().sprites;
  // Iterates over a copy: update() sends events and may pause, and play() and pause() change the
  // shared list.
  auto list = v;
  for (auto& w : list)
    if (auto s = w.lock()) s->update(now);
  std::erase_if(v, [](const std::weak_ptr<SpriteObject>& w) { return w.expired(); });
}
}  // namespace

SpriteObject::SpriteObject(ImageSheetRef sheet, std::vector<SpriteSequence> seqs)
    : ImageObject(sheet ? sheet->texture : nullptr, {}, 0, 0), sheet_(std::move(sheet)), seqs_(std::move(seqs)) {
  kind_ = Kind::Sprite;
  // Without sequences, the whole sheet becomes one, in sheet order.
  if (seqs_.empty() && sheet_) {
    SpriteSequence all;
    all.name = "default";
    for (int i = 1; i <= sheet_->numFrames(); ++i) all.frames.push_back(i);
    seqs_.push_back(all);
  }
  showFrame();
}

int SpriteObject::numFrames() const { return seqs_.empty() ? 0 : static_cast<int>(seqs_[seq_].frames.size()); }
const std::string& SpriteObject::sequence() const {
  static const std::string none;
  return seqs_.empty() ? none : seqs_[seq_].name;
}

// Two 1-based steps: frame_ is a position in the sequence, and the value there is a sheet frame.
// With frames 5, 6, 7, position 2 shows sheet frame 6, at index 5. A number outside the sheet
// leaves the picture as it was.
void SpriteObject::showFrame() {
  if (!sheet_ || seqs_.empty() || seqs_[seq_].frames.empty()) return;
  int idx = seqs_[seq_].frames[std::clamp(frame_, 1, numFrames()) - 1];
  if (idx < 1 || idx > sheet_->numFrames()) return;
  const SheetFrame& f = sheet_->frames[idx - 1];
  src_ = f;
  w_ = f.w * sheet_->contentScale;
  h_ = f.h * sheet_->contentScale;
  touched();
}

void SpriteObject::play() {
  if (!valid_ || playing_ || numFrames() == 0) return;
  playing_ = true;
  // The start is moved back by the time already played: paused at 250 ms and resumed at 1000, it
  // becomes 750.
  startMs_ = nowMs() - elapsedAtPause_;
  auto& s = S();
  s.sprites.push_back(std::static_pointer_cast<SpriteObject>(shared_from_this()));
  if (!s.spriteStage) s.spriteStage = addFrameStage(stages::kSprites, "sprites", updateSprites);
}

void SpriteObject::pause() {
  if (!playing_) return;
  playing_ = false;
  elapsedAtPause_ = nowMs() - startMs_;
  std::erase_if(S().sprites, [this](const std::weak_ptr<SpriteObject>& w) { return w.lock().get() == this; });
}

void SpriteObject::setSequence(const std::string& name) {
  for (size_t i = 0; i < seqs_.size(); ++i)
    if (seqs_[i].name == name) {
      // Must come before the resets, because pause() writes elapsedAtPause_. The sprite stays
      // paused until play() is called.
      pause();
      seq_ = i;
      frame_ = 1;
      loopsDone_ = 0;
      elapsedAtPause_ = 0;
      showFrame();
      return;
    }
  logLine("display: sprite has no sequence named \"" + name + "\"");
}

void SpriteObject::setFrame(int f) {
  if (numFrames() == 0) return;
  frame_ = std::clamp(f, 1, numFrames());
  // Playing continues from the frame shown.
  const auto& sq = seqs_[seq_];
  double per = sq.time > 0 ? sq.time / numFrames() : 1000.0 / std::max(1, loopConfig().fps);
  // The inverse of the calculation in update(): frame 4 at 100 ms a frame and a time scale of 2
  // gives 150 ms.
  elapsedAtPause_ = (frame_ - 1) * per / timeScale_;
  if (playing_) startMs_ = nowMs() - elapsedAtPause_;
  showFrame();
}

void SpriteObject::update(double now) {
  if (!playing_ || !valid_ || numFrames() == 0) return;
  const auto& sq = seqs_[seq_];
  int n = numFrames();
  double per = sq.time > 0 ? sq.time / n : 1000.0 / std::max(1, loopConfig().fps);
  // The frame follows from elapsed time, so a late update skips frames instead of slowing down.
  // The small addition keeps a quotient just under a whole number from falling back a frame.
  long long step = static_cast<long long>(std::floor((now - startMs_) * timeScale_ / per + 1e-9));
  bool bounce = sq.loopDirection == SpriteSequence::Direction::Bounce && n > 1;
  // A bounce does not repeat its end frames: 4 frames make a cycle of 6, shown as 1 2 3 4 3 2.
  long long cycle = bounce ? 2LL * (n - 1) : n;
  long long loops = step / cycle;
  int prevFrame = frame_;
  bool ended = false;
  // A loopCount of 0 or less plays without end.
  if (sq.loopCount > 0 && loops >= sq.loopCount) {
    frame_ = bounce ? 1 : n;
    ended = true;
  } else {
    long long pos = step % cycle;
    frame_ = static_cast<int>(bounce && pos >= n ? cycle - pos + 1 : pos + 1);
  }
  if (frame_ != prevFrame) showFrame();
  // Keeps the sprite alive if a listener drops the last other reference during an event.
  auto self = shared_from_this();
  auto send = [&](const char* phase) {
    dispatchEvent(Table::make({{"name", "sprite"}, {"phase", phase}}));
  };
  // One update sends at most one "loop", even if several cycles passed, and it replaces "next".
  if (loops > loopsDone_ && !ended) {
    loopsDone_ = static_cast<int>(loops);
    send("loop");
  } else if (frame_ != prevFrame) {
    send("next");
  }
  if (ended) {
    // All state is rewound before "ended" goes out, so a listener can call play() at once and
    // start from the beginning.
    pause();
    elapsedAtPause_ = 0;
    loopsDone_ = 0;
    send("ended");
  }
}

void SpriteObject::onRemoved() {
  // Takes the sprite off the update list before its texture and sheet are released.
  pause();
  tex_.reset();
  sheet_.reset();
}

}  // namespace engine
