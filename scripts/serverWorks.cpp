// Service event handling: the listeners that chain the service's replies into the app's moves.
#include "scripts/serverWorks.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <set>
#include <unordered_map>
#include <exception>
#include <functional>
#include <vector>

#include "config.h"
#include "engine/ui/alert.h"
#include "engine/platform/audio.h"
#include "engine/platform/files.h"
#include "engine/platform/http.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/io.h"
#include "mirn2/core/extensions/string.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/misc.h"
#include "mirn2/extras/persist.h"
#include "mirn2/loadMIRN.h"
#include "scripts/busy.h"
#include "scripts/common.h"
#include "scripts/responses.h"
#include "scripts/screens.h"
#include "scripts/zorvelAPI.h"
#include "mirn2/core/extensions/timer.h"

namespace zv::serverWorks {

using engine::Args;
using engine::Dir;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace api = zv::zorvelAPI;

namespace {

// One request for an owned song: its details, or the signed URL of its artist's photo.
struct SongRequest {
  enum class Kind { Info, Photo, List } kind = Kind::Info;
  Value value;  // the song id, or the photo's file name
  std::shared_ptr<struct SongList> list;  // Kind::List: the entries it stands for
};

// The entries of one owned-songs reply, standing in the queue for the requests they make. An
// entry makes a details request when the record had no details for it when the reply came, and
// a photo request otherwise; entries are looked at a slice a frame (and at once when the queue
// reaches one not looked at yet), so a reply of thousands of songs costs its frame nothing.
struct SongList {
  std::vector<Value> entries;       // the reply's entries as they came
  size_t next = 0;                  // the first entry not looked at yet
  std::deque<SongRequest> ready;    // looked at, not sent yet: they go before the rest
  // What the record held, when the reply came, under each key whose details arrived since (nil
  // when it held nothing): an entry looked at later is looked at as of the reply.
  std::unordered_map<std::string, Value> before;
  bool replyFrame = false;          // the frame the reply came in looks at nothing more
  bool lookedAt() const { return next >= entries.size(); }
};

struct State {
  bool isFirstAuth = true;
  // Counts the app's own stops of all audio; music remembers the count it started under and
  // ends no game once the count has moved on.
  std::uint64_t stopGeneration = 0;
  engine::audio::AudioRef music;  // the song playing (or last played)
  Value tokenAlert;               // the open alert of a failed token request, if any
  // The owned songs' detail and photo requests, sent a few at a time: a member with thousands
  // of songs would otherwise send thousands of requests at once.
  std::deque<SongRequest> songRequests;
  std::vector<std::shared_ptr<SongList>> listsToLookAt;  // in the order the replies came
  Value lookAhead;  // the enterFrame listener that looks at their entries, while there are any
  size_t infosInFlight = 0, infosQueued = 0;
  // Details taken into the record while more were on their way, not yet saved: the last key.
  std::string unsavedInfo;
  std::set<const engine::Table*> photosInFlight;  // the rParams of each photo's signed-URL request
};

State& S() {
  static State s;
  return s;
}

void log(const std::string& line) { engine::logLine("serverWorks: " + line); }

// Decimal text of an id as the settings files key it: numbers without ".0", texts as they are.
std::string idText(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNil()) return "";
  return v.toString();
}

bool succeeded(const TableRef& event) { return event && event->flag("success"); }

// ---- the owned songs' requests ---------------------------------------------------------------

constexpr size_t kSongRequestsInFlight = 4;
// What looking at a reply's entries may take of one frame.
constexpr double kLookAheadMs = 3;
constexpr size_t kLookAheadEntries = 2048;

void saveUnsavedInfos();

// Turns the next entry of a list into its request, at the back of the list's ready ones.
void lookAtNext(SongList& list) {
  const Value& entry = list.entries[list.next++];
  Value id = entry.get("id");
  std::string key = idText(id);
  auto was = list.before.find(key);
  Value info = was != list.before.end() ? was->second : mirn::persist::get(persisted::songInfoFile, key);
  if (info.isTable()) {
    list.ready.push_back({SongRequest::Kind::Photo, info.get("photo_file_name"), nullptr});
  } else {
    list.ready.push_back({SongRequest::Kind::Info, id, nullptr});
    ++S().infosQueued;
  }
}

// A list whose entries have all been looked at needs no more keeping of what the record held.
void listLookedAt(const std::shared_ptr<SongList>& list) {
  State& s = S();
  list->before.clear();
  auto it = std::find(s.listsToLookAt.begin(), s.listsToLookAt.end(), list);
  if (it == s.listsToLookAt.end()) return;
  s.listsToLookAt.erase(it);
  if (s.listsToLookAt.empty() && !s.lookAhead.isNil()) {
    mirn::ignore("enterFrame", s.lookAhead);
    s.lookAhead = Value();
  }
  // Details that came while it was not known whether more would follow are saved now if none do.
  saveUnsavedInfos();
}

// Sends one; a request the client does not send (a photo here or asked for already) takes no
// place among those in flight.
void send(const SongRequest& r) {
  State& s = S();
  if (r.kind == SongRequest::Kind::Info) {
    --s.infosQueued;
    if (api::getSongInfo(Table::make({{"songID", r.value}}))) ++s.infosInFlight;
    return;
  }
  TableRef rp = Table::make({{"filename", r.value}, {"fileType", "artistphotos"}});
  if (api::getPreSignedURL(rp)) s.photosInFlight.insert(rp.get());
}

void pumpSongRequests() {
  State& s = S();
  while (!s.songRequests.empty() && s.infosInFlight + s.photosInFlight.size() < kSongRequestsInFlight) {
    SongRequest r;
    if (s.songRequests.front().kind == SongRequest::Kind::List) {
      std::shared_ptr<SongList> list = s.songRequests.front().list;
      if (list->ready.empty() && !list->lookedAt()) lookAtNext(*list);
      if (list->ready.empty()) {
        s.songRequests.pop_front();
        listLookedAt(list);
        continue;
      }
      r = std::move(list->ready.front());
      list->ready.pop_front();
      if (list->lookedAt()) listLookedAt(list);
    } else {
      r = std::move(s.songRequests.front());
      s.songRequests.pop_front();
    }
    send(r);
  }
}

// Each frame after the reply's: the next entries of the lists, within the frame's allowance.
void lookAhead() {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double, std::milli>(kLookAheadMs));
  size_t n = 0;
  for (const auto& list : std::vector<std::shared_ptr<SongList>>(S().listsToLookAt)) {
    if (list->replyFrame) {
      list->replyFrame = false;
      continue;
    }
    while (!list->lookedAt() && n < kLookAheadEntries && (n % 64 != 0 || Clock::now() < until)) {
      lookAtNext(*list);
      ++n;
    }
    if (list->lookedAt()) listLookedAt(list);
    if (n >= kLookAheadEntries || Clock::now() >= until) break;
  }
}

void queueSongList(const TableRef& reply) {
  State& s = S();
  auto list = std::make_shared<SongList>();
  list->entries = reply->listPart();
  list->replyFrame = true;
  s.songRequests.push_back({SongRequest::Kind::List, Value(), list});
  s.listsToLookAt.push_back(list);
  // Listened for anew with each reply: a listener dropped by someone who cleared the event's
  // listeners is back for this one.
  if (!s.lookAhead.isNil()) mirn::ignore("enterFrame", s.lookAhead);
  s.lookAhead = Value(engine::fn([] {
    try {
      lookAhead();
    } catch (const std::exception& e) {
      engine::reportCallbackError("serverWorks owned songs", e.what());
    }
  }));
  mirn::listen("enterFrame", s.lookAhead);
  pumpSongRequests();
}

void queuePhoto(const Value& file) {
  S().songRequests.push_back({SongRequest::Kind::Photo, file, nullptr});
  pumpSongRequests();
}

// Every song-info reply ends one of ours (nothing else asks for song details); a signed-URL
// reply ends ours when it carries the parameters we sent.
void songInfoEnded() {
  if (S().infosInFlight > 0) --S().infosInFlight;
  pumpSongRequests();
}

// While a reply's entries are still being looked at, more details may be asked for.
bool moreInfosComing() { return S().infosInFlight > 0 || S().infosQueued > 0 || !S().listsToLookAt.empty(); }

// Keeps a song's details. Every set saves the whole record after a short delay, which for
// thousands of songs would write a file of many megabytes every frame; while more details are
// on their way they go into the record directly, and the last one is set (and saved) as usual.
void keepSongInfo(const std::string& key, const Value& info) {
  State& s = S();
  for (const auto& list : s.listsToLookAt)
    if (!list->before.count(key)) list->before.emplace(key, mirn::persist::get(persisted::songInfoFile, key));
  if (moreInfosComing()) {
    mirn::persist::getRaw(persisted::songInfoFile)->set(key, info);
    s.unsavedInfo = key;
    return;
  }
  s.unsavedInfo.clear();
  mirn::persist::set(persisted::songInfoFile, key, info);
}

// The last details request failed: what the record took unsaved is saved now.
void saveUnsavedInfos() {
  State& s = S();
  if (s.unsavedInfo.empty() || moreInfosComing()) return;
  std::string key = std::move(s.unsavedInfo);
  s.unsavedInfo.clear();
  mirn::persist::set(persisted::songInfoFile, key, mirn::persist::getRaw(persisted::songInfoFile)->get(key));
}
void signedUrlEnded(const TableRef& e) {
  TableRef rp = e->sub("rParams");
  if (rp && S().photosInFlight.erase(rp.get())) pumpSongRequests();
}

// ---- alerts ----------------------------------------------------------------------------------

// One-button "OK" alert through the kit's easyAlert; onOK runs when OK is clicked.
void alertOK(const std::string& title, const std::string& message, std::function<void()> onOK) {
  mirn::misc::easyAlert(title, message, {{"OK", std::move(onOK)}});
}

void postRetryLogin() { mirn::post("onRetryLogin"); }

// ---- scenes ----------------------------------------------------------------------------------

// go is one of the screens' changes of scene (screens::goForward, crossFadeTo).
void changeScene(bool (*go)(const std::string&, const Value&), const std::string& name, const Value& params = Value()) {
  if (!go(name, params)) log("could not change to " + name);
}

// ---- music -----------------------------------------------------------------------------------

void armOrStartMusic(const std::string& filename) {
  TableRef c = common();
  if (c->get("inPlay").truthy()) {
    startMusic(filename);
  } else {
    // The play screen calls this once it has shown; a later download replaces it.
    c->set("playMusicFunc", engine::fn([filename] { startMusic(filename); }));
  }
}

// ---- downloads -------------------------------------------------------------------------------

constexpr double kDownloadConnectSeconds = 30;
constexpr long kDownloadLowSpeedBytes = 512;   // bytes a second, held for...
constexpr double kDownloadLowSpeedSeconds = 30;

// Every download ends here, whether it ran or could not start.
void downloadEnded(const std::string& filename, bool ok) {
  mirn::post("onDownloadedFile", Table::make({{"filename", filename}, {"success", ok}}));
  api::clearDL(filename);
}

void download(const std::string& url, const std::string& filename) {
  engine::http::HttpParams p;
  p.response = engine::http::ResponseFile{filename, Dir::Temporary};
  // A song may take minutes on a slow line: no limit on the whole transfer, only on
  // connecting and on a transfer that has all but stopped.
  p.timeout = 0;
  p.connectTimeout = kDownloadConnectSeconds;
  p.lowSpeedLimit = kDownloadLowSpeedBytes;
  p.lowSpeedTime = kDownloadLowSpeedSeconds;
  engine::http::request(url, "GET", std::move(p), engine::http::Callback([filename](const TableRef& done) {
                          try {
                            auto check = responses::checkCode(done, false);
                            bool ok = !done->flag("isError") && !check.isError;
                            if (!ok) log("download of " + filename + " failed (status " + engine::numberToText(check.status) + ")");
                            downloadEnded(filename, ok);
                          } catch (const std::exception& e) {
                            engine::reportCallbackError("serverWorks download", e.what());
                          }
                        }));
}

// ---- listeners -------------------------------------------------------------------------------

void onSystem(const TableRef& e) {
  if (e->str("type") == "applicationResume" && common()->get("enableResumeLogic").truthy()) requestAuth();
}

void onAuthToken(const TableRef& e) {
  if (succeeded(e)) {
    State& s = S();
    if (!s.isFirstAuth) return;
    s.isFirstAuth = false;
    mirn::timer::performWithDelay(100, std::function<void()>([] { api::getTNC(); }));
    mirn::timer::performWithDelay(200, std::function<void()>([] { api::getPrivacy(); }));
    mirn::timer::performWithDelay(1500, std::function<void()>([] { changeScene(screens::goForward, "scenes/login"); }));
    return;
  }
  log("token request failed");
  // A token is asked for at every resume: while the service stays away, one alert says so.
  State& s = S();
  if (engine::alert::fromHandle(s.tokenAlert)) return;
  bool server = e->num("errorCode") == 500;
  s.tokenAlert = mirn::misc::easyAlert(server ? texts::serverProblemTitle : texts::noInternetTitle,
                                       server ? texts::serverProblem : texts::noInternet, {{"OK", nullptr}});
}

void onLoggedIn(const TableRef& e) {
  TableRef reply = e->sub("response");
  if (succeeded(e) && reply && reply->get("status") == Value("success")) {
    api::getMyPurchasedSongs();
    return;
  }
  log("log-in failed");
  alertOK(texts::loginErrorTitle, texts::loginError, postRetryLogin);
}

void onMyPurchasedSongs(const TableRef& e) {
  TableRef reply = e->sub("response");
  if (!succeeded(e) || !reply) {
    // Not an answer about the account: the member is told to check the connection, not that
    // the account owns nothing.
    log("owned songs request failed");
    alertOK(texts::noInternetTitle, texts::noInternet, postRetryLogin);
    return;
  }
  if (reply->get(1).isNil()) {
    log("no owned songs");
    alertOK(texts::noSongsTitle, texts::noSongs, postRetryLogin);
    return;
  }
  // Each entry asks for its details, or for its photo when the details are here already.
  queueSongList(reply);
  busy::hide();
  mirn::persist::set(persisted::mySongsFile, persisted::mySongs, reply);
  changeScene(screens::goForward, "scenes/selectsong");
}

void onGetSongInfo(const TableRef& e) {
  songInfoEnded();
  TableRef reply = e->sub("response");
  Value first = reply ? reply->get(1) : Value();
  if (!succeeded(e) || !first.isTable()) {
    log("song info request failed");
    saveUnsavedInfos();
    return;
  }
  TableRef info = mirn::tbl::shallowCopy(first.table());
  keepSongInfo(idText(info->get("song_id")), Value(info));
  queuePhoto(info->get("photo_file_name"));
}

void onGetPreSignedURL(const TableRef& e) {
  signedUrlEnded(e);
  TableRef reply = e->sub("response");
  Value url = reply ? reply->get("cf_signed_url") : Value();
  if (!succeeded(e) || !url.isString()) {
    log("signed-URL request failed");
    return;
  }
  TableRef asked = e->sub("rParams");
  Value askedV = asked ? asked->get("filename") : Value();
  std::string wanted = askedV.isNil() ? "" : idText(askedV);
  std::string name = downloadName(url.asString());
  if (name.empty()) {
    log("signed URL names no file to download here: " + engine::http::redactUrl(url.asString()));
    // The file asked for is as good as a failed download: the screen waiting for it says so,
    // and asking again sends a new request.
    if (!wanted.empty()) downloadEnded(wanted, false);
    return;
  }
  // The screens wait for the name they asked for, and the client holds that name until the
  // download ends; a URL whose last piece differs (a key with an escaped "/", an escaped
  // space) is saved under the name asked for, when that is a plain file name.
  if (!wanted.empty() && wanted != name) {
    if (!plainFileName(wanted)) {
      log("signed URL for '" + wanted + "': that name is no plain file name of the temporary folder");
      downloadEnded(wanted, false);
      return;
    }
    name = wanted;
  }
  download(url.asString(), name);
}

void onGetLeaderBoard(const TableRef& e) {
  TableRef reply = e->sub("response");
  double mode = common()->num("leaderBoardResponseMode", 0);
  std::string target = mode == 1 ? "scenes/leaderboard" : mode == 2 ? "scenes/gameover" : "";
  Value leaders;
  busy::hide();
  if (succeeded(e) && reply && !reply->get(1).isNil()) {
    leaders = reply;
  } else if (succeeded(e) && reply) {
    log("no leaders");
    alertOK(texts::noLeadersTitle, texts::noLeaders, nullptr);
    leaders = Table::make();
  } else {
    // A failed request says nothing about the leaders: "You are the first!" would be a guess.
    log("leaderboard request failed");
    alertOK(texts::leadersNotLoadedTitle, texts::leadersNotLoaded, nullptr);
    leaders = Table::make();
  }
  if (target.empty()) {
    log("leaderboard reply without a response mode; no change of scene");
    return;
  }
  changeScene(screens::crossFadeTo, target, Table::make({{"leaders", leaders}}));
}

void onDownloadedFile(const TableRef& e) {
  std::string name = e->str("filename");
  if (!e->flag("success") || name.find(".mp3") == std::string::npos) return;
  stopAllMusic();
  armOrStartMusic(name);
}

void onPostGameScore(const TableRef&) {
  TableRef c = common();
  if (c->num("leaderBoardResponseMode", 0) != 2) return;
  Value song = c->get("curSongID");
  api::getLeaderBoard(Table::make({{"songID", song.isNil() ? Value(0) : song},
                                   {"gameID", c->get("gameID")},
                                   {"count", c->get("leaderboardCount")}}));
}

void savePage(const TableRef& e, const char* file) {
  TableRef reply = e->sub("response");
  Value first = reply ? reply->get(1) : Value();
  Value content = first.get("content");
  if (!succeeded(e) || !content.isString()) {
    log(std::string("help page for ") + file + " not received");
    return;
  }
  mirn::io::writeFile(content.asString(), file, Dir::Documents);
}

void onGetGenres(const TableRef& e) {
  TableRef c = common();
  TableRef list = c->sub("genres_details");
  if (!list) {
    list = Table::make();
    c->set("genres_details", list);
  }
  TableRef reply = e->sub("response");
  if (!succeeded(e) || !reply) {
    log("genres request failed");
    return;
  }
  for (const Value& g : std::vector<Value>(reply->listPart())) {
    if (g.get("active_ind") != Value("Y")) continue;
    list->push(Table::make({{"id", g.get("genre_id").asNumber()}, {"name", g.get("genre_nm")}}));
  }
}

using Handler = void (*)(const TableRef&);

void add(const char* name, Handler h) {
  mirn::listen(name, engine::fn([h, name](const Args& a) {
    if (a.empty() || !a[0].isTable()) return;
    try {
      h(a[0].table());
    } catch (const std::exception& ex) {
      engine::reportCallbackError(std::string("serverWorks ") + name, ex.what());
    }
  }));
}

void registerListeners() {
  add("system", onSystem);
  add("onAuthToken", onAuthToken);
  add("onLoggedIn", onLoggedIn);
  add("onMyPurchasedSongs", onMyPurchasedSongs);
  add("onGetSongInfo", onGetSongInfo);
  add("onGetPreSignedURL", onGetPreSignedURL);
  add("onGetLeaderBoard", onGetLeaderBoard);
  add("onDownloadedFile", onDownloadedFile);
  add("onPostGameScore", onPostGameScore);
  add("onGetTNC", [](const TableRef& e) { savePage(e, persisted::tncFile); });
  add("onGetPrivacy", [](const TableRef& e) { savePage(e, persisted::privacyFile); });
  add("onGetGenres", onGetGenres);
}

}  // namespace

// ---- operations ------------------------------------------------------------------------------

void requestAuth(const std::optional<std::string>& apiToken) {
  engine::require("scripts/serverWorks");
  std::string credential = apiToken ? *apiToken : config::settings().clientCredential;
  if (!apiToken && credential.empty()) log("no client credential is set; the token request will be refused");
  api::authEn(Table::make({{"apiToken", "Basic " + credential}}));
}

void login(const Value& user, const Value& pass) {
  engine::require("scripts/serverWorks");
  if (!user.isNil() && !pass.isNil()) {
    api::login(Table::make({{"user", user}, {"pass", pass}}));
    return;
  }
  TableRef c = common();
  if (!c->get("supplyCreds").truthy()) return;
  TableRef accounts = c->sub("account");
  Value account = accounts ? accounts->get(static_cast<int>(c->num("curAccount", 1))) : Value();
  if (!account.isTable()) {
    log("credential-supply mode has no test account in use");
    return;
  }
  api::login(Table::make({{"user", account.get("user")}, {"pass", account.get("pass")}}));
}

void resetUser() { api::resetUser(true); }

bool isFirstAuth() { return S().isFirstAuth; }

bool startMusic(const std::string& filename) {
  namespace audio = engine::audio;
  auto handle = audio::loadStream(filename, Dir::Temporary);
  if (!handle) {
    log("could not open " + filename + " as music");
    return false;
  }
  int channel = audio::findFreeChannel(1);
  if (channel == 0) {
    log("no free audio channel for " + filename);
    return false;
  }
  State& s = S();
  s.music = handle;
  audio::PlayOptions o;
  o.channel = channel;
  const std::uint64_t generation = s.stopGeneration;
  o.onCompleteFn = [generation](const audio::AudioEvent& ev) {
    // A stop reports completed=false; the generation catches a natural end that was still on
    // its way to the loop when the app stopped everything.
    if (!ev.completed || generation != S().stopGeneration) return;
    if (common()->get("inPlay").truthy()) mirn::post("onSongComplete");
  };
  if (audio::play(handle, o) == 0) {
    log("could not play " + filename);
    return false;
  }
  return true;
}

void stopAllMusic() {
  TableRef c = common();
  c->set("ignoreOnSongComplete", true);
  ++S().stopGeneration;
  engine::audio::stop(0);
  c->set("ignoreOnSongComplete", false);
}

std::string downloadName(const std::string& signedUrl) {
  std::string base = signedUrl.substr(0, signedUrl.find('?'));
  bool media = false;
  for (const char* ext : {".mp3", ".jpg", ".jpeg", ".png"})
    if (base.find(ext) != std::string::npos) media = true;
  if (!media) return "";
  TableRef pieces = mirn::str::split(base, "/");
  std::string name = pieces && pieces->length() > 0 ? pieces->get(static_cast<int>(pieces->length())).asString() : "";
  // The name comes from the service: it must stay a plain file name of the temporary folder.
  return plainFileName(name) ? name : "";
}

bool plainFileName(const std::string& name) {
  return !(name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
           name.find('\0') != std::string::npos || !engine::nameStaysInside(name));
}

TableRef moduleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    m->set("requestAuth", engine::fn([](const Args& a) {
      if (!a.empty() && a[0].isString()) requestAuth(a[0].asString());
      else requestAuth();
    }));
    m->set("login", engine::fn([](const Args& a) {
      login(a.size() > 0 ? a[0] : Value(), a.size() > 1 ? a[1] : Value());
    }));
    m->set("resetUser", engine::fn([] { resetUser(); }));
    return m;
  }();
  return t;
}

namespace {
const bool registered = engine::registerModule("scripts/serverWorks", [] {
  registerListeners();
  return Value(moduleTable());
});
}  // namespace

}  // namespace zv::serverWorks
