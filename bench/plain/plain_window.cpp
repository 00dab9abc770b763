// A plain SDL2 program in a window holding the given images, sounds and fonts the way a careful
// SDL2 programmer holds them: each image decoded once into a texture of the renderer (the decoded
// pixels freed), each sound decoded once with SDL_mixer at the game's output format, each font
// opened once. It draws every image each frame for SECONDS, then prints its resident memory.
// Linked with SDL2 and its libraries only, so its size is what such a program costs.
//   bench_plain_window WIDTH HEIGHT SECONDS FILE...   (.png .jpg: images; .wav .mp3 .ogg: sounds;
//                                                     .ttf .otf: fonts)
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {
long statusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return 0;
}
bool endsWith(const std::string& s, const char* e) {
  size_t n = std::strlen(e);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, e) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT SECONDS FILE...\n", argv[0]);
    return 2;
  }
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  double seconds = std::atof(argv[3]);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "no video: %s\n", SDL_GetError());
    return 1;
  }
  // The window as large as the desktop lets it be, the frame scaled into it by the renderer.
  int ww = w, wh = h;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    double s = std::min({1.0, (usable.w - 40) / static_cast<double>(w), (usable.h - 60) / static_cast<double>(h)});
    if (s > 0) ww = static_cast<int>(w * s), wh = static_cast<int>(h * s);
  }
  SDL_Window* win = SDL_CreateWindow("plain window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, 0);
  SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!r && win) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(r, w, h);
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  bool audio = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
  if (audio) Mix_AllocateChannels(32);
  TTF_Init();
  std::vector<SDL_Texture*> images;
  std::vector<Mix_Chunk*> sounds;
  std::vector<TTF_Font*> fonts;
  size_t imageBytes = 0;
  for (int i = 4; i < argc; ++i) {
    std::string f = argv[i];
    if (endsWith(f, ".png") || endsWith(f, ".jpg") || endsWith(f, ".jpeg")) {
      SDL_Surface* s = IMG_Load(f.c_str());
      if (!s) continue;
      SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
      imageBytes += static_cast<size_t>(s->w) * s->h * 4;
      SDL_FreeSurface(s);
      if (t) images.push_back(t);
    } else if (endsWith(f, ".wav") || endsWith(f, ".mp3") || endsWith(f, ".ogg")) {
      if (Mix_Chunk* c = audio ? Mix_LoadWAV(f.c_str()) : nullptr) sounds.push_back(c);
    } else if (endsWith(f, ".ttf") || endsWith(f, ".otf")) {
      if (TTF_Font* t = TTF_OpenFont(f.c_str(), 32)) fonts.push_back(t);
    }
  }
  Uint32 end = SDL_GetTicks() + static_cast<Uint32>(seconds * 1000);
  while (SDL_GetTicks() < end) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    int n = static_cast<int>(images.size()), cols = 8, i = 0;
    for (SDL_Texture* t : images) {
      SDL_Rect d{(i % cols) * w / cols, (i / cols) * h / std::max(1, (n + cols - 1) / cols), w / cols, w / cols};
      SDL_RenderCopy(r, t, nullptr, &d);
      ++i;
    }
    SDL_RenderPresent(r);
    SDL_Delay(33);
  }
  std::printf("plain window: %zu images (%.1f MB decoded), %zu sounds, %zu fonts; resident %.1f MB (peak %.1f MB)\n",
              images.size(), imageBytes / 1048576.0, sounds.size(), fonts.size(), statusKb("VmRSS:") / 1024.0,
              statusKb("VmHWM:") / 1024.0);
  for (auto* t : images) SDL_DestroyTexture(t);
  for (auto* c : sounds) Mix_FreeChunk(c);
  for (auto* f : fonts) TTF_CloseFont(f);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  if (audio) Mix_CloseAudio();
  SDL_Quit();
  return 0;
}
