// HTTP layer of the stand-in music service: settings, routes, input checks, access tokens and
// signed download URLs. The data itself lives in Store.
#include "service.h"

#include "connections.h"
#include "crypto.h"
#include "store.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace zvservice {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;
namespace fs = std::filesystem;

// Begins and ends with a slash. The routes, the token check and the search prefixes all append to
// it directly.
constexpr const char *kApi = "/api/public/v1/";
constexpr const char *kAnonymousUser = "UNKNOWN_USER";  // what the client sends with no member

// Whole seconds since the Unix epoch, from the wall clock. Token expiry, link expiry and the times
// handed to the store all use this one scale, so they can be compared with each other.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The one place where a JSON answer is written; fail() goes through it too. The indent of -1 makes
// dump write everything on one line.
void reply(Response &res, int status, const json &body) {
  res.status = status;
  // Member-supplied texts may hold broken UTF-8; replace rather than fail the reply.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Error bodies share one shape: errors holds the whole list and message repeats its first entry,
// for a client that shows a single line. An empty list gives an empty message.
void fail(Response &res, int status, const std::vector<std::string> &errors) {
  reply(res, status,
        {{"status", "error"}, {"message", errors.empty() ? "" : errors.front()}, {"errors", errors}});
}

// Succeeds when the whole text is one number. from_chars skips no blanks and takes no plus sign,
// so " 5" and "+5" are refused; "12a" is refused because r.ptr stops before the end, and a number
// beyond 64 bits because r.ec reports it.
std::optional<std::int64_t> parseInt(std::string_view s) {
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Positive whole numbers only (ids, pages, counts).
std::optional<std::int64_t> parseId(std::string_view s) {
  // Zero is refused as well as negatives. This leaves 0 free to mean "anonymous" in memberSegment
  // and "none" in memberAndSong and in the genre list of registration.
  auto v = parseInt(s);
  if (!v || *v < 1) return std::nullopt;
  return v;
}

// A whole number, also when written as a decimal with a zero fraction ("1200.0").
std::optional<std::int64_t> parseScore(std::string_view s) {
  // Whole numbers take this way out and never pass through a double, so large ones keep their last
  // digits.
  if (auto v = parseInt(s)) return v;
  double d = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  // "1200.0" gives 1200 and "1.2e3" does too, while "12.5" differs from its floor and is refused.
  // from_chars also reads "inf" and "nan", which isfinite turns away. The bound lies just under 2
  // to the 53rd, up to which a double holds every whole number exactly, and it keeps the cast
  // below in range.
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// Only the form body: values in the query string do not count as form fields.
// The fields of a form body: pairs split at '&', each name ending at its first '=' (the value
// is everything after it, '=' signs included), both decoded.
httplib::Params formOf(const Request &req) {
  httplib::Params p;
  const std::string &b = req.body;
  size_t at = 0;
  // The test is <= so that an '&' at the end is handled like the others: for "a=1&" the last round
  // starts at 4, the size, finds an empty pair and moves at to 5, which ends the loop.
  while (at <= b.size() && !b.empty()) {
    size_t end = b.find('&', at);
    if (end == std::string::npos) end = b.size();
    std::string pair = b.substr(at, end - at);
    if (!pair.empty()) {
      // Splitting comes before decoding, so an escaped %26 or %3D inside a value cannot cut it.
      // "a=b=c" gives the name a and the value "b=c"; a pair without '=' gives an empty value.
      size_t eq = pair.find('=');
      std::string name = eq == std::string::npos ? pair : pair.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
      p.emplace(httplib::detail::decode_url(name, true), httplib::detail::decode_url(value, true));
    }
    at = end + 1;
  }
  return p;
}

// Keeps an absent field (nothing) apart from one sent empty (""). Callers that treat both alike
// add value_or(""). Params is a multimap, so a name sent twice is held twice and one of its values
// is returned.
std::optional<std::string> field(const httplib::Params &p, const std::string &name) {
  auto it = p.find(name);
  if (it == p.end()) return std::nullopt;
  return it->second;
}

std::string trim(std::string s) {
  // A text of blanks alone has no first character to keep and becomes empty. Past that check the
  // second search is bound to succeed.
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool plausibleEmail(const std::string &e) {
  auto at = e.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= e.size() || e.size() > 254) return false;
  if (e.find('@', at + 1) != std::string::npos) return false;
  auto dot = e.find('.', at + 1);
  return dot != std::string::npos && dot > at + 1 && dot + 1 < e.size() &&
         e.find_first_of(" \t\r\n/\\") == std::string::npos;
}

// Download names are plain file names: no separators, no climbing, nothing hidden.
bool plainFileName(const std::string &name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  if (name.find("..") != std::string::npos) return false;
  // A list of allowed characters rather than of forbidden ones. It also means that a name that
  // passes can stand in a URL without escaping, which signedUrl relies on, and cannot hold the
  // slash or line break that sign uses as separators.
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Ties the type a client names to the folder its files lie in. The two differ for songs: type
// "song" is read from media/songs.
struct FileKind {
  const char *type;     // file type of the signed-URL request
  const char *folder;   // under data/media/
};
constexpr FileKind kKinds[] = {{"song", "songs"}, {"artistphotos", "artistphotos"}};

// The match is exact and case-sensitive, and null means an unknown type. The pointer goes into the
// constant table, so it stays valid for the life of the program.
const FileKind *kindOf(const std::string &type) {
  for (const auto &k : kKinds)
    if (type == k.type) return &k;
  return nullptr;
}

std::string mimeOf(const std::string &name) {
  // The last dot counts, so "a.b.MP3" has the extension "MP3", lowered below to "mp3". A name
  // without a dot falls through to the general binary type.
  auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char can hold, hence the step through
  // unsigned char.
  for (auto &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  return "application/octet-stream";
}

// Returns nothing when the file cannot be opened; an empty file gives an empty string instead. The
// whole content is held in memory. Binary mode keeps line ends and media bytes unchanged.
std::optional<std::string> readFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A variable that is set but empty counts as not set.
std::string envOr(const char *name, const std::string &fallback) {
  const char *v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// Splits the raw request path after prefix into its segments, each decoded as a form value
// ("+" is a blank): the search term comes through url_encode, whose blanks are "+".
std::vector<std::string> rawSegments(const Request &req, const std::string &prefix) {
  // target is the path as it came over the wire, still escaped. Cutting it at the slashes before
  // decoding keeps a "%2F" inside the search term from becoming a separator.
  std::string target = req.target.substr(0, req.target.find('?'));
  std::vector<std::string> out;
  // The empty list has no segments at all, so the count check in search answers 404.
  if (target.compare(0, prefix.size(), prefix) != 0) return out;
  std::string rest = target.substr(prefix.size());
  std::size_t start = 0;
  while (true) {
    auto slash = rest.find('/', start);
    // After the last slash, slash is npos and the length becomes huge; substr cuts it to what is
    // left. With the prefix removed, "7/rock+roll/20/1" gives "7", "rock roll", "20" and "1". A
    // slash at the end adds an empty segment, which makes the count wrong and so is refused by
    // search.
    out.push_back(httplib::detail::decode_url(rest.substr(start, slash - start), true));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

}  // namespace

// State and handlers of one service. start() fills the plain settings before the server listens,
// and requests only read them afterwards. What requests change sits behind one of three locks:
// dbMutex for the store, tokenMutex for the tokens, hashMutex for the queue counters. The token
// request takes tokenMutex while it holds dbMutex, so code holding tokenMutex must not ask for
// dbMutex.
struct Service::Impl {
  Settings settings;
  json config;
  Store store;
  std::mutex dbMutex;  // one connection, one request at a time inside it
  std::unique_ptr<Router> server;
  std::unique_ptr<Connections> connections;
  // Null means plain HTTP. Connections gets this pointer but the struct here owns it.
  SSL_CTX *tls = nullptr;
  int port = -1;
  // Ends with a slash; signedUrl appends "files/" straight to it. Empty until start() has
  // succeeded, as it needs the real port.
  std::string base;
  // Key of the download signatures. Changing it makes every link handed out before invalid.
  std::string urlSecret;
  std::int64_t tokenTtl = 3600;
  std::int64_t urlTtl = 600;
  std::int64_t gameId = 7;
  std::int64_t pointsPerGame = 10;
  std::string decoyRecord;  // checked for unknown e-mails, so both failures cost the same

  std::mutex tokenMutex;
  std::unordered_map<std::string, std::int64_t> tokens;  // token -> expiry

  // Password hashes run in parallel, but no more at once than leaves a core for the reads: a
  // burst of log-ins queues for a slot, first come first served, instead of starving every
  // other request of the CPU.
  std::mutex hashMutex;
  std::condition_variable hashFree;
  // hashTickets counts the places handed out and hashesDone the hashes finished. Tickets below
  // hashesDone + hashSlots may run, so the number running, let in less finished, cannot exceed
  // hashSlots.
  std::uint64_t hashTickets = 0, hashesDone = 0;
  const std::uint64_t hashSlots = [] {
    // hardware_concurrency may return 0 when the count is unknown; that case and a single core
    // both give one slot, since with none every log-in would wait for ever.
    unsigned cores = std::thread::hardware_concurrency();
    return std::uint64_t{cores > 1 ? cores - 1 : 1};
  }();
  template <class Fn>
  auto hashing(Fn fn) {
    {
      std::unique_lock lock(hashMutex);
      std::uint64_t ticket = hashTickets++;
      // With 4 cores there are 3 slots: tickets 0, 1 and 2 are below 0 + 3 and go on at once,
      // while ticket 3 waits until one hash is finished and 3 < 1 + 3 holds. Which of the three
      // finishes first does not matter.
      hashFree.wait(lock, [&] { return ticket < hashesDone + hashSlots; });
    }
    // Gives the slot back in a destructor so that it also happens when fn throws. A slot that was
    // not returned would hold up the queue from then on.
    struct Done {
      Impl &d;
      ~Done() {
        {
          std::lock_guard lock(d.hashMutex);
          ++d.hashesDone;
        }
        // Waiters wait for different tickets. Waking just one could pick a thread whose turn has
        // not come, which would sleep again while the right one is never woken.
        d.hashFree.notify_all();
      }
    } done{*this};
    return fn();
  }

  fs::path mediaDir() const { return fs::path(settings.dataDir) / "media"; }

  bool loadSettings(std::string &error);
  bool openStore(std::string &error);
  void routes();
  ConnectionLimits limits();
  // Connections was given the TLS context and a reference to the server, so it goes first; the
  // context is freed after it, and the server is destroyed with the other members.
  ~Impl() {
    connections.reset();
    if (tls) SSL_CTX_free(tls);
  }

  std::string issueToken();
  bool tokenValid(const Request &req);

  // The signature covers type, name and expiry together, so a link cannot be turned to another
  // file or a later time by editing it. The signed text for song a.mp3 and expiry 1000 is
  // "song/a.mp3", a line break, then "1000". signedUrl and download must both build it here, or no
  // link would verify.
  std::string sign(const std::string &type, const std::string &name, std::int64_t expires) const {
    return hmacHex(urlSecret, type + "/" + name + "\n" + std::to_string(expires));
  }
  // Neither part is escaped or checked here. signedUrlRequest passes a type from kKinds and a name
  // that plainFileName has accepted.
  std::string signedUrl(const std::string &type, const std::string &name,
                        std::int64_t expires) const {
    return base + "files/" + type + "/" + name + "?expires=" + std::to_string(expires) +
           "&signature=" + sign(type, name, expires);
  }
  // The file of that kind in the data folder, or nothing when it is not a plain existing file
  // inside the kind's folder.
  std::optional<fs::path> mediaFile(const FileKind &kind, const std::string &name) const;

  // Member id of a path segment: "UNKNOWN_USER" is 0 when anonymous is allowed.
  std::optional<std::int64_t> memberSegment(const std::string &seg, bool allowAnonymous);
  // The form's user_id and song_id, when they name a member and a song; a message in errors for
  // each that does not.
  struct MemberSong {
    // 0 stands for an id that was missing or not a positive number. An id that parses but names
    // nothing is still returned, so the values may be used only when errors stayed empty.
    std::int64_t user = 0, song = 0;
  };
  MemberSong memberAndSong(const httplib::Params &form, std::vector<std::string> &errors);

  // Handlers (called with dbMutex held, but login and registration, which take it only around
  // their database calls so their password hashing runs in parallel).
  void token(const Request &, Response &);
  void login(const Request &, Response &);
  void ownedSongs(const Request &, Response &, const std::string &userSeg);
  void songInfo(const Request &, Response &);
  void listing(const Request &, Response &);
  void search(const Request &, Response &, bool artists, bool withUser);
  void addSong(const Request &, Response &);
  void leaderboard(const Request &, Response &);
  void signedUrlRequest(const Request &, Response &);
  void download(const Request &, Response &);
  void postScore(const Request &, Response &);
  void helpPage(Response &, const char *file, const char *page, const char *title);
  void genres(const Request &, Response &);
  void registration(const Request &, Response &);
  void addPoints(const Request &, Response &);
};

bool Service::Impl::loadSettings(std::string &error) {
  // Must run before openStore, which uses gameId. The is_directory call can throw, for instance
  // when access is denied; start() turns that into an error text.
  if (settings.dataDir.empty() || !fs::is_directory(settings.dataDir)) {
    error = "data folder not found: '" + settings.dataDir + "'";
    return false;
  }
  auto text = readFile(fs::path(settings.dataDir) / "config.json");
  if (!text) {
    error = "no config.json in " + settings.dataDir;
    return false;
  }
  // Exceptions are switched off here, so broken JSON gives a discarded value. That is not an
  // object either, and the one check below covers both cases.
  config = json::parse(*text, nullptr, false);
  if (!config.is_object()) {
    error = "config.json is not a JSON object";
    return false;
  }
  // In both helpers a key of the wrong type counts as absent: "game_id": "9" is a string, so the
  // default 7 is used.
  auto text_of = [&](const char *key) {
    return config.contains(key) && config[key].is_string() ? config[key].get<std::string>() : "";
  };
  auto int_of = [&](const char *key, std::int64_t def) {
    return config.contains(key) && config[key].is_number_integer() ? config[key].get<std::int64_t>()
                                                                   : def;
  };
  // The order of preference is the command line, then the environment, then config.json. Each of
  // the two credentials is settled on its own, so they may come from different places.
  if (settings.clientId.empty()) settings.clientId = envOr("ZORVEL_CLIENT_ID", text_of("client_id"));
  if (settings.clientSecret.empty())
    settings.clientSecret = envOr("ZORVEL_CLIENT_SECRET", text_of("client_secret"));
  if (settings.clientId.empty() || settings.clientSecret.empty()) {
    error = "no client credential: give --client-id/--client-secret, ZORVEL_CLIENT_ID/"
            "ZORVEL_CLIENT_SECRET or client_id/client_secret in config.json";
    return false;
  }
  // The token request sends "id:secret" and token() cuts it at the first colon. An id holding a
  // colon would be cut too early and could never match.
  if (settings.clientId.find(':') != std::string::npos) {
    error = "the client id may not hold ':'";
    return false;
  }
  tokenTtl = int_of("token_ttl_s", 3600);
  urlTtl = int_of("signed_url_ttl_s", 600);
  gameId = int_of("game_id", 7);
  pointsPerGame = int_of("points_per_game", 10);
  // A lifetime of 0 would make each token and link expired at the moment it is issued, because
  // expiry times are compared with <=.
  if (tokenTtl < 1 || urlTtl < 1) {
    error = "token_ttl_s and signed_url_ttl_s must be positive";
    return false;
  }
  // Made by hashPassword like the record of a member, so that verifyPassword has a well-formed
  // record to work through when the e-mail is unknown. The password behind it is random and kept
  // nowhere.
  decoyRecord = hashPassword(randomHex(16));
  // A fresh signing key per run unless one is set: URLs are short-lived anyway.
  urlSecret = envOr("ZORVEL_URL_SECRET", randomHex(32));
  return true;
}

bool Service::Impl::openStore(std::string &error) {
  if (settings.dbPath.empty()) {
    error = "no database path";
    return false;
  }
  if (!store.open(settings.dbPath, error)) return false;
  // A database that already has content is used as it stands. seed.json is then not read at all,
  // so later edits to it have no effect on that database.
  if (!store.empty()) return true;
  auto text = readFile(fs::path(settings.dataDir) / "seed.json");
  if (!text) {
    error = "the database is empty and there is no seed.json in " + settings.dataDir;
    return false;
  }
  json seed = json::parse(*text, nullptr, false);
  if (!seed.is_object() || !seed.contains("members") || !seed["members"].is_array()) {
    error = "seed.json is not a seed document";
    return false;
  }
  // Passwords never reach the database in the clear.
  for (auto &m : seed["members"]) {
    // One bad member stops the start. The store has received nothing yet at this point, because
    // seed() is called after the loop, so the database stays empty and the next start seeds it
    // again.
    if (!m.is_object() || !m.contains("password") || !m["password"].is_string()) {
      error = "seed.json: a member without a password";
      return false;
    }
    // The record takes the place of the clear password in the document that goes to the store.
    m["password_record"] = hashPassword(m["password"].get<std::string>());
    m.erase("password");
  }
  // The document also carries the start time and the configured game, so the store needs neither
  // the clock nor the settings.
  seed["now"] = now();
  seed["game_id"] = gameId;
  return store.seed(seed, error);
}

std::string Service::Impl::issueToken() {
  std::string token = randomHex(32);
  std::int64_t t = now();
  std::lock_guard lock(tokenMutex);
  // Expired tokens are dropped whenever a new one is issued; no timer is needed, and tokens that
  // nobody presents again do not pile up. erase returns the next element, which is why the loop
  // advances by hand.
  for (auto it = tokens.begin(); it != tokens.end();) {
    if (it->second <= t)
      it = tokens.erase(it);
    else
      ++it;
  }
  // With a lifetime of 3600, a token issued at 1000 is good up to 4599 and refused from 4600 on.
  tokens[token] = t + tokenTtl;
  return token;
}

bool Service::Impl::tokenValid(const Request &req) {
  std::string h = req.get_header_value("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  // The scheme must be written exactly "Bearer " with one blank. The size test also refuses a
  // header that has the scheme but no token after it.
  if (h.size() <= scheme.size() || h.compare(0, scheme.size(), scheme) != 0) return false;
  std::string token = h.substr(scheme.size());
  std::lock_guard lock(tokenMutex);
  auto it = tokens.find(token);
  if (it == tokens.end()) return false;
  // Uses the same <= as the clean-up in issueToken, so the two agree on the second in which a
  // token ends.
  if (it->second <= now()) {
    tokens.erase(it);
    return false;
  }
  return true;
}

std::optional<fs::path> Service::Impl::mediaFile(const FileKind &kind,
                                                 const std::string &name) const {
  // Comes before the name is joined to a path, so no separator or ".." gets as far as the file
  // system.
  if (!plainFileName(name)) return std::nullopt;
  std::error_code ec;
  // canonical resolves links and fails when the path does not exist. The folder is resolved as
  // well, or the comparison with parent_path below would fail for a data folder that is itself
  // reached through a link. The error_code forms report failure without throwing.
  fs::path folder = fs::canonical(mediaDir() / kind.folder, ec);
  if (ec) return std::nullopt;
  fs::path file = fs::canonical(folder / name, ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  // A link inside the folder must not lead out of it.
  if (file.parent_path() != folder) return std::nullopt;
  return file;
}

std::optional<std::int64_t> Service::Impl::memberSegment(const std::string &seg,
                                                         bool allowAnonymous) {
  // 0 cannot clash with a member, since parseId starts at 1. Where anonymous is not allowed, the
  // same text goes on to parseId, is no number and gives nothing.
  if (allowAnonymous && seg == kAnonymousUser) return 0;
  auto id = parseId(seg);
  // The look-up uses the store, so the caller must hold dbMutex.
  if (!id || !store.memberById(*id)) return std::nullopt;
  return id;
}

Service::Impl::MemberSong Service::Impl::memberAndSong(const httplib::Params &form,
                                                     std::vector<std::string> &errors) {
  // A missing field becomes "", which parseId refuses, so absent and malformed ids take the same
  // path. Both ids are checked even when the first is bad, so the client learns of both at once.
  auto user = parseId(field(form, "user_id").value_or(""));
  auto song = parseId(field(form, "song_id").value_or(""));
  if (!user || !store.memberById(*user)) errors.push_back("user_id must name a member");
  if (!song || !store.songExists(*song)) errors.push_back("song_id must name a song");
  return {user.value_or(0), song.value_or(0)};
}

// --- handlers -------------------------------------------------------------------------------

void Service::Impl::token(const Request &req, Response &res) {
  std::string h = req.get_header_value("Authorization");
  constexpr std::string_view scheme = "Basic ";
  if (h.empty()) return fail(res, 401, {"missing client credential"});
  std::optional<std::string> decoded;
  // Without the "Basic " scheme decoded stays empty, as it does when the Base64 is broken; either
  // way colon becomes npos and the answer is "malformed". trim allows extra blanks around the
  // encoded part.
  if (h.size() > scheme.size() && h.compare(0, scheme.size(), scheme) == 0)
    decoded = base64Decode(trim(h.substr(scheme.size())));
  auto colon = decoded ? decoded->find(':') : std::string::npos;
  if (colon == std::string::npos) return fail(res, 401, {"malformed client credential"});
  // Both halves are compared whatever the first gives, in constant time each.
  bool idOk = sameText(decoded->substr(0, colon), settings.clientId);
  // Everything after the first colon is the secret, so the secret may hold colons itself.
  bool secretOk = sameText(decoded->substr(colon + 1), settings.clientSecret);
  if (!(idOk && secretOk)) return fail(res, 401, {"invalid client credential"});
  // expires_in is the lifetime in seconds, not a point in time, so the client needs no clock that
  // agrees with the server's.
  reply(res, 200,
        {{"status", "ok"}, {"token", issueToken()}, {"token_type", "Bearer"}, {"expires_in", tokenTtl}});
}

// Registered without the dbMutex wrapper and takes the lock for the look-up alone. The member is
// kept in a local variable, so the slow check that follows needs no lock.
void Service::Impl::login(const Request &req, Response &res) {
  auto form = formOf(req);
  auto user = field(form, "user");
  auto pass = field(form, "pass");
  std::vector<std::string> errors;
  if (!user || user->empty()) errors.push_back("user (e-mail) is required");
  if (!pass || pass->empty()) errors.push_back("pass is required");
  if (!errors.empty()) return fail(res, 422, errors);
  std::optional<Member> m;
  {
    std::lock_guard lock(dbMutex);
    // registration trims the address before storing it, so it is trimmed here as well. The
    // password is used exactly as sent in both places.
    m = store.memberByEmail(trim(*user));
  }
  // The same answer, after the same work, for an unknown e-mail and a wrong password. The
  // hash is slow on purpose, so it runs outside the database lock.
  bool match = hashing([&] { return verifyPassword(*pass, m ? m->passwordRecord : decoyRecord); }) && m;
  // A refused log-in is a normal answer with status 200; the client tells it from success by the
  // status field in the body.
  if (!match)
    return reply(res, 200, {{"status", "failed"}, {"message", "Invalid e-mail or password."}});
  // Without a last name the blank is left out too, so the full name does not end in one.
  std::string full = m->lastname.empty() ? m->firstname : m->firstname + " " + m->lastname;
  // message is an object here and a plain text in the refusal above. User type "A" is shown as
  // Artist and whatever else as Fan.
  reply(res, 200,
        {{"status", "success"},
         {"message",
          {{"user_id", m->id},
           {"email", m->email},
           {"firstname", m->firstname},
           {"lastname", m->lastname},
           {"user_full_name", full},
           {"user_type_name", m->userType == "A" ? "Artist" : "Fan"}}}});
}

void Service::Impl::ownedSongs(const Request &req, Response &res, const std::string &userSeg) {
  // Anonymous is not allowed here: UNKNOWN_USER gets the same 404 as an id that does not exist.
  // The two routes that lead here differ in where the member stands in the path, so they pass the
  // segment in.
  auto uid = memberSegment(userSeg, false);
  if (!uid) return fail(res, 404, {"no such member"});
  reply(res, 200, store.ownedSongs(*uid));
}

void Service::Impl::songInfo(const Request &req, Response &res) {
  // matches[0] is the whole path, so the captures of the route pattern count from 1. The pattern
  // takes any text without a slash, hence the number check here.
  auto id = parseId(req.matches[1].str());
  if (!id) return fail(res, 400, {"song id must be a positive whole number"});
  auto info = store.songInfo(*id);
  if (!info) return fail(res, 404, {"no such song"});
  // A single song is still wrapped in an array of one element.
  reply(res, 200, json::array({*info}));
}

void Service::Impl::listing(const Request &req, Response &res) {
  // The game id has to be well formed, but it does not choose what is listed. The member may be
  // anonymous and is then handed to the store as 0.
  if (!parseId(req.matches[1].str())) return fail(res, 400, {"game id must be a positive whole number"});
  auto uid = memberSegment(req.matches[2].str(), true);
  if (!uid) return fail(res, 404, {"no such member"});
  constexpr int kListed = 5;
  reply(res, 200,
        {{"status", "success"},
         {"top_songs", {{"data", store.topSongs(*uid, kListed)}}},
         {"recently_sold", {{"data", store.recentlySold(*uid, kListed)}}}});
}

void Service::Impl::search(const Request &req, Response &res, bool artists, bool withUser) {
  // Segments: game, [member,] term, record limit, page.
  std::string prefix = std::string(kApi) + "iap/listing/" +
                       (withUser ? (artists ? "user_search_artists/" : "user_search_songs/")
                                 : (artists ? "search_artists/" : "search_songs/"));
  // The regex captures are not used, because they come from the decoded path, where a slash inside
  // the term looks like a separator.
  auto seg = rawSegments(req, prefix);
  std::size_t want = withUser ? 5 : 4;
  if (seg.size() != want) return fail(res, 404, {"expected " + std::to_string(want) + " path segments"});
  // i walks the segments in order, so the optional member shifts all later ones by one. The count
  // check above keeps each seg[i++] in range.
  std::size_t i = 0;
  std::vector<std::string> errors;
  if (!parseId(seg[i++])) errors.push_back("game id must be a positive whole number");
  std::int64_t uid = 0;
  if (withUser) {
    auto u = memberSegment(seg[i++], true);
    // An unknown member ends the request at once with 404. The faults in the other segments are
    // collected and reported together with 422.
    if (!u) return fail(res, 404, {"no such member"});
    uid = *u;
  }
  std::string term = trim(seg[i++]);
  auto limit = parseId(seg[i++]);
  auto page = parseId(seg[i++]);
  if (term.empty()) errors.push_back("search term is empty");
  // These upper bounds keep the arithmetic below in range: the limit fits an int, and the offset
  // is at most 999999 times 1000.
  if (!limit || *limit > 1000) errors.push_back("record limit must be 1 to 1000");
  if (!page || *page > 1000000) errors.push_back("page must be 1 to 1000000");
  if (!errors.empty()) return fail(res, 422, errors);
  // Pages count from 1: page 3 with a limit of 20 skips 40 records.
  std::int64_t offset = (*page - 1) * *limit;
  Page found = artists ? store.searchArtists(term, uid, static_cast<int>(*limit), offset)
                       : store.searchSongs(term, uid, static_cast<int>(*limit), offset);
  // Must be read before found.items is moved into the result further down.
  std::int64_t shown = static_cast<std::int64_t>(found.items.size());
  // With 45 records and a limit of 20, page 2 gives 20 + 20 < 45 and so "Y"; page 3 shows 5, and
  // 40 + 5 is not below 45, so "N". A page past the end shows nothing and gives "N" as well.
  json result = {{"search_term", term},
                 {"page", *page},
                 {"record_limits", *limit},
                 {"total_records", found.total},
                 {"records_displaying_count", shown},
                 {"has_next_page", offset + shown < found.total ? "Y" : "N"}};
  // The key depends on the kind of search, so it cannot be part of the list above.
  result[artists ? "displaying_artists" : "displaying_songs"] = std::move(found.items);
  reply(res, 200, {{"status", "success"}, {"search_result", std::move(result)}});
}

void Service::Impl::addSong(const Request &req, Response &res) {
  auto form = formOf(req);
  std::vector<std::string> errors;
  auto app = parseId(field(form, "app_id").value_or(""));
  if (!app) errors.push_back("app_id must be a positive whole number");
  // Adds its messages to the same list, so a bad app_id and a bad member or song are reported
  // together. The ids count only once the list has proved empty.
  auto [user, song] = memberAndSong(form, errors);
  if (!errors.empty()) return fail(res, 422, errors);
  // A song the member already has is no error: the answer is still "success" and already_owned
  // tells the difference, so a client may repeat the request after a lost reply.
  bool added = store.addOwned(user, song, *app, now());
  reply(res, 200,
        {{"status", "success"},
         {"message", added ? "Song added to your collection." : "The song is already in your collection."},
         {"song_id", song},
         {"already_owned", !added}});
}

void Service::Impl::leaderboard(const Request &req, Response &res) {
  auto game = parseId(req.matches[1].str());
  auto song = parseId(req.matches[2].str());
  auto count = parseId(req.matches[3].str());
  std::vector<std::string> errors;
  if (!game) errors.push_back("game id must be a positive whole number");
  if (!song) errors.push_back("song id must be a positive whole number");
  // The bound also makes the cast to int below harmless.
  if (!count || *count > 100) errors.push_back("count must be 1 to 100");
  if (!errors.empty()) return fail(res, 400, errors);
  // An unknown song gets a 404 instead of a board, while the game id is checked for its form alone
  // before it goes to the store.
  if (!store.songExists(*song)) return fail(res, 404, {"no such song"});
  reply(res, 200, store.leaderboard(*game, *song, static_cast<int>(*count)));
}

void Service::Impl::signedUrlRequest(const Request &req, Response &res) {
  std::string name = req.matches[1].str();
  std::string type = req.get_param_value("filetype");
  const FileKind *kind = kindOf(type);
  if (!kind) return fail(res, 400, {"filetype must be \"song\" or \"artistphotos\""});
  // mediaFile makes this check too, but could only answer "no such file"; testing here first gives
  // a malformed name its own 400.
  if (!plainFileName(name)) return fail(res, 400, {"invalid file name"});
  // Looks on disk before signing, so a link is not issued for a file that is missing now. download
  // looks again, because the file may be gone by the time the link is used.
  if (!mediaFile(*kind, name)) return fail(res, 404, {"no such file"});
  std::int64_t expires = now() + urlTtl;
  reply(res, 200,
        {{"status", "success"},
         {"cf_signed_url", signedUrl(kind->type, name, expires)},
         {"filename", name},
         {"filetype", kind->type},
         {"expires", expires}});
}

// Uses no store data and runs without dbMutex, so reading a large file does not hold up other
// requests. The path lies outside the API prefix, so no bearer token is asked for either.
void Service::Impl::download(const Request &req, Response &res) {
  std::string type = req.matches[1].str();
  std::string name = req.matches[2].str();
  const FileKind *kind = kindOf(type);
  if (!kind || !plainFileName(name)) return fail(res, 404, {"no such file"});
  auto expires = parseInt(req.get_param_value("expires"));
  std::string signature = req.get_param_value("signature");
  if (!expires || signature.empty()) return fail(res, 403, {"unsigned download"});
  // The signature is computed anew from the values in the URL. It is checked before the expiry and
  // before the disk, so a changed expires gives "bad signature", and a caller without a valid link
  // cannot find out which files exist.
  if (!sameText(signature, sign(kind->type, name, *expires)))
    return fail(res, 403, {"bad signature"});
  // The expiry is known to be the signed one here. A link with expires 1600 works up to 1599.
  if (*expires <= now()) return fail(res, 403, {"the download link has expired"});
  auto file = mediaFile(*kind, name);
  auto bytes = file ? readFile(*file) : std::nullopt;
  if (!bytes) return fail(res, 404, {"no such file"});
  res.status = 200;
  // A browser may keep its copy for a minute, but shared caches may not store it.
  res.set_header("Cache-Control", "private, max-age=60");
  res.set_content(std::move(*bytes), mimeOf(name));
}

void Service::Impl::postScore(const Request &req, Response &res) {
  auto form = formOf(req);
  std::vector<std::string> errors;
  auto app = parseId(field(form, "app_id").value_or(""));
  if (!app) errors.push_back("app_id must be a positive whole number");
  auto [user, song] = memberAndSong(form, errors);
  // parseScore takes "1200.0" as 1200, for clients that send the score as a decimal.
  auto score = parseScore(field(form, "score").value_or(""));
  if (!score) errors.push_back("score must be a whole number");
  if (!errors.empty()) return fail(res, 422, errors);
  // Both store calls run under the one hold of dbMutex, and the best score is read after the
  // insert, so it takes the new score into account.
  std::int64_t id = store.addScore(*app, user, song, *score, now());
  reply(res, 200,
        {{"status", "success"},
         {"message", "Score saved."},
         {"score_id", id},
         {"best_score", store.bestScore(*app, user, song)}});
}

void Service::Impl::helpPage(Response &res, const char *file, const char *page, const char *title) {
  // file comes from the fixed names in routes(), not from the request, so it needs no name check.
  // The page is read anew on each request, so an edited page shows without a restart.
  auto html = readFile(fs::path(settings.dataDir) / "help" / file);
  if (!html) return fail(res, 404, {std::string("help page ") + page + " is missing"});
  reply(res, 200, json::array({{{"page", page}, {"title", title}, {"content", *html}}}));
}

void Service::Impl::genres(const Request &, Response &res) { reply(res, 200, store.genres()); }

// Checks all fields before it answers, so the client gets the full list of faults at once. Like
// login it is registered without the lock and takes it just around its store calls.
void Service::Impl::registration(const Request &req, Response &res) {
  auto form = formOf(req);
  std::vector<std::string> errors;
  std::string email = trim(field(form, "email").value_or(""));
  std::string password = field(form, "password").value_or("");
  std::string name = trim(field(form, "firstname").value_or(""));
  std::string type = field(form, "type").value_or("");
  if (!plausibleEmail(email)) errors.push_back("email must be an e-mail address");
  if (password.size() < 8 || password.size() > 50) errors.push_back("password must be 8 to 50 characters");
  // Both sides default to "", so a missing repassword equals a missing password; the length check
  // above has already reported that case.
  if (field(form, "repassword").value_or("") != password) errors.push_back("repassword must equal password");
  if (type != "A" && type != "F") errors.push_back("type must be \"A\" or \"F\"");
  if (field(form, "agreement").value_or("") != "1") errors.push_back("agreement must be 1");
  if (name.empty() || name.size() > 100) errors.push_back("firstname must be 1 to 100 characters");
  // 0 means no genre chosen, and the optional second and third keep it when their fields are
  // absent.
  std::int64_t genre[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    std::string key = "genres" + std::to_string(i + 1);
    auto v = field(form, key);
    // Absent and wrong are different cases: genres2 may be left out, but once sent, even empty, it
    // must name an active genre.
    if (!v) {
      if (i == 0) errors.push_back("genres1 is required");
      continue;
    }
    auto g = parseId(*v);
    bool active = false;
    if (g) {
      // Held for a single look-up and released at the end of the block, so other requests can get
      // in between the three.
      std::lock_guard lock(dbMutex);
      active = store.activeGenre(*g);
    }
    if (!active)
      errors.push_back(key + " must name an active genre");
    else
      genre[i] = *g;
  }
  // Stands before the hash, so a form with faults costs no hashing slot.
  if (!errors.empty()) return fail(res, 422, errors);
  std::string record = hashing([&] { return hashPassword(password); });  // slow on purpose: outside the lock
  std::optional<std::int64_t> id;
  {
    std::lock_guard lock(dbMutex);
    // The insert itself reports an address that is already taken, by returning no id. There is no
    // separate look-up beforehand that a second registration at the same moment could make out of
    // date.
    id = store.addMember({email, record, name, type, genre[0], genre[1], genre[2]});
  }
  if (!id)
    return reply(res, 200,
                 {{"status", "failed"}, {"message", "An account with this e-mail already exists."}});
  reply(res, 200, {{"status", "success"}, {"message", "Welcome to Zorvel, " + name + "!"}, {"user_id", *id}});
}

void Service::Impl::addPoints(const Request &req, Response &res) {
  auto form = formOf(req);
  std::vector<std::string> errors;
  auto [user, song] = memberAndSong(form, errors);
  if (!errors.empty()) return fail(res, 422, errors);
  // Both the game and the number of points come from config.json. The form decides who gets them
  // and for which song, not how many.
  std::int64_t total = store.addPoints(gameId, user, song, pointsPerGame, now());
  reply(res, 200, {{"status", "success"}, {"points_added", pointsPerGame}, {"total_points", total}});
}

// --- routing --------------------------------------------------------------------------------

void Service::Impl::routes() {
  // The server must exist by now; start() creates it just before this call. The handlers keep the
  // this pointer, so the Impl must outlive the connections.
  httplib::Server &s = *server;
  const std::string P = kApi;
  // Every handler runs under the database lock.
  auto locked = [this](auto fn) {
    return [this, fn](const Request &req, Response &res) {
      // std::mutex is not recursive: a handler wrapped this way must not lock dbMutex itself, or
      // it would block on its own thread. That is why login and registration, which do lock it,
      // are registered below without this wrapper.
      std::lock_guard lock(dbMutex);
      fn(req, res);
    };
  };
  using Fn = void (Impl::*)(const Request &, Response &);
  // Turns a member function into a locked handler. fn and locked are copied into the closures,
  // because the server calls them long after routes() has returned.
  auto on = [this, locked](Fn fn) {
    return locked([this, fn](const Request &req, Response &res) { (this->*fn)(req, res); });
  };

  // Every call under the API prefix but the token request needs a live bearer token.
  s.set_pre_routing_handler([this, P](const Request &req, Response &res) {
    // Compares from the start of the path, so "/files/..." passes without a token. Only the exact
    // path of the token request is exempt; a longer path that begins with it is not.
    if (req.path.compare(0, P.size(), P) != 0 || req.path == P + "token")
      return httplib::Server::HandlerResponse::Unhandled;
    // Unhandled means "carry on": the request goes on to the routes below. Handled ends it with
    // the 401 already written.
    if (tokenValid(req)) return httplib::Server::HandlerResponse::Unhandled;
    fail(res, 401, {"missing, unknown or expired access token"});
    return httplib::Server::HandlerResponse::Handled;
  });

  s.Post(P + "token", on(&Impl::token));
  s.Post(P + "authen/user/login", [this](const Request &q, Response &r) { login(q, r); });
  // Each ([^/]+) matches exactly one path segment. The game id is checked here, since ownedSongs
  // takes just the member and also serves the next route, which has no game.
  s.Get(P + R"(games/purchasedsongs/([^/]+)/([^/]+))", locked([this](const Request &req, Response &res) {
    if (!parseId(req.matches[1].str())) return fail(res, 400, {"game id must be a positive whole number"});
    ownedSongs(req, res, req.matches[2].str());
  }));
  s.Get(P + R"(core/users/([^/]+)/mypurchasedsongs)", locked([this](const Request &req, Response &res) {
    ownedSongs(req, res, req.matches[1].str());
  }));
  s.Get(P + R"(games/songs/([^/]+))", on(&Impl::songInfo));
  s.Get(P + R"(iap/listing/basic/([^/]+)/([^/]+))", on(&Impl::listing));
  // The four search routes end in .* because the term may hold an escaped slash, which the decoded
  // path shows as an extra segment. search() does its own splitting and counting; the two flags
  // say whether it looks for artists and whether a member segment is present.
  s.Get(P + R"(iap/listing/user_search_artists/.*)",
        locked([this](const Request &q, Response &r) { search(q, r, true, true); }));
  s.Get(P + R"(iap/listing/user_search_songs/.*)",
        locked([this](const Request &q, Response &r) { search(q, r, false, true); }));
  s.Get(P + R"(iap/listing/search_artists/.*)",
        locked([this](const Request &q, Response &r) { search(q, r, true, false); }));
  s.Get(P + R"(iap/listing/search_songs/.*)",
        locked([this](const Request &q, Response &r) { search(q, r, false, false); }));
  s.Put(P + "iap/transaction/add", on(&Impl::addSong));
  s.Get(P + R"(games/leaderboard/topinsong/([^/]+)/([^/]+)/([^/]+))", on(&Impl::leaderboard));
  s.Get(P + R"(utilities/aws/cloudfront/signed_url/([^/]+))", on(&Impl::signedUrlRequest));
  s.Post(P + "games/scores", on(&Impl::postScore));
  s.Get(P + "help/tnc_mobile", locked([this](const Request &, Response &r) {
    helpPage(r, "tnc.html", "tnc", "Terms and Conditions");
  }));
  s.Get(P + "help/privacy_policy_mobile", locked([this](const Request &, Response &r) {
    helpPage(r, "privacy.html", "privacy", "Privacy Policy");
  }));
  s.Get(P + "core/genres", on(&Impl::genres));
  s.Post(P + "core/registration", [this](const Request &q, Response &r) { registration(q, r); });
  s.Post(P + "core/pointssystem/addpoints/regular", on(&Impl::addPoints));
  // Signed downloads: the signature is the credential, as for a CDN link.
  s.Get(R"(/files/([^/]+)/([^/]+))", [this](const Request &req, Response &res) { download(req, res); });

  // Handles failures for which no handler wrote a body, such as a path that matches no route, so
  // they get the same JSON shape as the others. A reply already written by fail() has a body and
  // is left alone by the test below.
  s.set_error_handler(httplib::Server::HandlerWithResponse([](const Request &, Response &res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    fail(res, res.status, {res.status == 404 ? "no such endpoint" : "request refused"});
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The cause goes to stderr; the client sees a bare "internal error", so paths or database texts
  // stay out of the reply.
  s.set_exception_handler([](const Request &req, Response &res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      // An exception_ptr cannot be read directly. Throwing it again is the way to reach what(),
      // and anything not derived from std::exception keeps the default text.
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception &e) {
      what = e.what();
    } catch (...) {
    }
    std::cerr << "zorvel-standin: error in " << req.method << " " << req.path << ": " << what << "\n";
    fail(res, 500, {"internal error"});
  });
  if (settings.logRequests) {
    // Method, path and status only: bodies hold passwords, headers hold tokens, queries hold
    // signatures.
    s.set_logger([](const Request &req, const Response &res) {
      std::cerr << req.method << " " << req.path << " " << res.status << "\n";
    });
  }
}

// What one client may hold of the server: a connection waits for its request without a
// worker, within a deadline for the whole head and a limit on each pause; a body over the limit
// is refused from its announced length before anything of it is read (also on every route), and
// a reply that cannot be sent within the write limit ends the connection.
ConnectionLimits Service::Impl::limits() {
  // Uses the server, so start() must have created it. The same maximum goes into maxBodyBytes
  // below, which keeps the two limits equal.
  server->set_payload_max_length(settings.maxBodyBytes);  // bodies of unannounced length
  ConnectionLimits l;
  // A thread count of zero or less still gives one worker, as without one no request would be
  // answered.
  l.workers = settings.threads > 0 ? settings.threads : 1;
  l.readGapMs = settings.readTimeoutMs;
  l.requestMs = settings.requestTimeoutMs;
  l.writeGapMs = settings.writeTimeoutMs;
  l.keepAliveMs = 5000;
  l.keepAliveRequests = 1000;
  l.maxBodyBytes = settings.maxBodyBytes;
  return l;
}

// --- Service --------------------------------------------------------------------------------

Service::Service(Settings settings) : impl_(std::make_unique<Impl>()) {
  // Stores the settings and nothing more. Files, the database and the port are first touched in
  // start(), which can report an error, as a constructor could not without throwing.
  impl_->settings = std::move(settings);
}

// stop() copes with a service that was never started, because it tests for connections first.
Service::~Service() { stop(); }

bool Service::start(std::string &error) {
  Impl &d = *impl_;
  // An existing server marks a started service. A failed listen resets it below, so a caller may
  // try again.
  if (d.server) {
    error = "already started";
    return false;
  }
  try {
    // The order matters: openStore hashes the seed passwords and passes on gameId, which
    // loadSettings reads. The || skips openStore when the settings fail.
    if (!d.loadSettings(error) || !d.openStore(error)) return false;
  } catch (const std::exception &e) {
    error = e.what();
    return false;
  }
  // Either option alone asks for TLS. Giving just one of them is then an error rather than a
  // silent fall back to plain HTTP.
  bool tls = !d.settings.tlsCert.empty() || !d.settings.tlsKey.empty();
  if (tls) {
    if (d.settings.tlsCert.empty() || d.settings.tlsKey.empty()) {
      error = "TLS needs both a certificate and a key";
      return false;
    }
    d.tls = SSL_CTX_new(TLS_server_method());
    // The tests run in order and stop at the first failure, so a null context is not passed on.
    // The last one checks that the key belongs to the certificate; two files can each load and
    // still not match.
    if (!d.tls || SSL_CTX_use_certificate_chain_file(d.tls, d.settings.tlsCert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(d.tls, d.settings.tlsKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(d.tls) != 1) {
      // OpenSSL keeps errors in a queue per thread. Entries left there could be taken for the
      // failure of a later TLS call on this thread.
      ERR_clear_error();
      error = "cannot load the TLS certificate or key";
      return false;
    }
    SSL_CTX_set_min_proto_version(d.tls, TLS1_2_VERSION);
  }
  d.server = std::make_unique<Router>();
  d.routes();
  // Stays an empty function when request logging is off. When on, it prints the same "method path
  // status" line as the logger set in routes().
  Connections::RefusedLog refused;
  if (d.settings.logRequests) {
    refused = [](const std::string &method, const std::string &path, int status) {
      std::cerr << method << " " << path << " " << status << "\n";
    };
  }
  d.connections = std::make_unique<Connections>(*d.server, d.limits(), d.tls, std::move(refused));
  d.port = -1;
  // A port outside 0 to 65535 never reaches listen, so d.port stays -1 and the check below reports
  // it. For port 0 the returned value is the port really in use, which is why base is built from
  // d.port and not from the settings.
  if (d.settings.port >= 0 && d.settings.port < 65536) d.port = d.connections->listen(d.settings.host, d.settings.port, error);
  if (d.port <= 0) {
    error = "cannot listen on " + d.settings.host + ":" + std::to_string(d.settings.port);
    // Connections holds a reference to the server, so it has to go before the server does.
    d.connections.reset();
    d.server.reset();
    return false;
  }
  std::string host = d.settings.host;
  // A wildcard address is good for binding but is nothing a client can connect to, so the URL
  // names the loopback address instead.
  if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  d.base = std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(d.port) + "/";
  return true;
}

// Gives false at once when start() was not called or failed. Otherwise it returns the result of
// the connections' own run(), which main uses to tell a requested stop from an unexpected one.
bool Service::run() { return impl_->connections && impl_->connections->run(); }

void Service::stop() {
  // Called from another thread than run(), as main does from its signal waiter. It does not
  // destroy connections, so run() can still use the object while it finishes.
  if (impl_ && impl_->connections) impl_->connections->stop();
}

bool Service::running() const { return impl_->connections && impl_->connections->running(); }

// -1 before start(). After it this is the port in use, also when the settings asked for 0.
int Service::port() const { return impl_->port; }

std::string Service::baseUrl() const { return impl_->base; }

std::string Service::signedUrl(const std::string &fileType, const std::string &fileName,
                               std::int64_t expiresAt) const {
  // Signs what it is given without looking for the file. It needs a successful start(), because
  // both the base URL and the signing key are set there.
  return impl_->signedUrl(fileType, fileName, expiresAt);
}

}  // namespace zvservice
