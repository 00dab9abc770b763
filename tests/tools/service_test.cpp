// The stand-in music service over real HTTP on loopback, with a fresh database per test.
#include "service.h"

#include "crypto.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the service inside the test process on a thread of its own and calls it over loopback HTTP,
// with an httplib client for ordinary requests and bare sockets for oversized, endless or slow
// ones. The fixture gives each test a new folder and database, fetches a bearer token on first
// need, and checks the status of a reply while parsing it. The tests go from credentials and
// signed URLs through searches, registration and scores to request limits, and end with a restart
// on the same database.
const std::string P = "/api/public/v1/";
constexpr const char *kClientId = "test-client";
constexpr const char *kClientSecret = "test-secret-4711";

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at the same time out of each other's
    // database.
    dir_ = fs::temp_directory_path() / ("zvservice-" + zvservice::randomHex(8));
    fs::create_directories(dir_);
    startService();
  }

  void TearDown() override {
    stopService();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // tune runs after the defaults are filled in and before the service is made, so a test can
  // override whichever setting it needs. The database path depends only on dir_, so a second call
  // within a test opens the same database.
  void startService(const std::function<void(zvservice::Settings &)> &tune = {}) {
    zvservice::Settings s;
    s.dataDir = ZVSERVICE_SEED_DIR;
    s.dbPath = (dir_ / "service.sqlite").string();
    s.clientId = kClientId;
    s.clientSecret = kClientSecret;
    s.logRequests = false;
    if (tune) tune(s);
    service_ = std::make_unique<zvservice::Service>(s);
    std::string error;
    // A failed assertion returns from here before the thread exists, which is why stopService asks
    // whether the thread is joinable.
    ASSERT_TRUE(service_->start(error)) << error;
    thread_ = std::thread([this] { service_->run(); });
    // The tests' clients connect once it accepts.
    while (!service_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
    http_->set_url_encode(false);  // paths go out as written, like the game's requests
  }

  void stopService() {
    // A test may stop the service itself; service_ is then null and the call from TearDown does
    // nothing.
    if (!service_) return;
    // The order matters: stop lets run() return, join waits for that, and only then is the service
    // freed, since the thread works through service_ until it ends.
    service_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
    service_.reset();
  }

  static std::string basic(const std::string &id, const std::string &secret) {
    return "Basic " + zvservice::base64Encode(id + ":" + secret);
  }

  httplib::Result postToken(const std::string &authorization) {
    httplib::Headers h;
    // An empty argument sends no Authorization header at all, which differs from sending one with
    // an empty value.
    if (!authorization.empty()) h.emplace("Authorization", authorization);
    return http_->Post((P + "token").c_str(), h, "", "application/x-www-form-urlencoded");
  }

  std::string token() {
    auto r = postToken(basic(kClientId, kClientSecret));
    // The fatal ASSERT macros work only in functions that return void, so this records the failure
    // and returns an empty string itself.
    EXPECT_TRUE(r);
    if (!r) return "";
    return json::parse(r->body).value("token", "");
  }

  httplib::Headers bearer() {
    // Fetched once and then reused. If the fetch failed the string is still empty, so the next
    // call tries again.
    if (token_.empty()) token_ = token();
    return {{"Authorization", "Bearer " + token_}};
  }

  json get(const std::string &path, int expectStatus = 200) {
    return replyOf(http_->Get((P + path).c_str(), bearer()), path, expectStatus);
  }

  json send(const std::string &method, const std::string &path, const httplib::Params &form,
            int expectStatus = 200) {
    // Encoding the pairs here lets values hold '&', '=' and '+' without breaking the form apart. A
    // method other than "PUT" is sent as POST.
    std::string body = httplib::detail::params_to_query_str(form);
    auto r = method == "PUT"
                 ? http_->Put((P + path).c_str(), bearer(), body, "application/x-www-form-urlencoded")
                 : http_->Post((P + path).c_str(), bearer(), body, "application/x-www-form-urlencoded");
    return replyOf(r, path, expectStatus);
  }

  // The parsed body of an answer expected with that status.
  static json replyOf(const httplib::Result &r, const std::string &path, int expectStatus) {
    EXPECT_TRUE(r) << path;
    if (!r) return nullptr;
    EXPECT_EQ(r->status, expectStatus) << path << ": " << r->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, and the test
    // fails on its own checks instead of on a throw.
    return json::parse(r->body, nullptr, false);
  }

  json login(const std::string &user, const std::string &pass) {
    return send("POST", "authen/user/login", {{"user", user}, {"pass", pass}});
  }

  // Path and query of a URL the service handed out, for the same client.
  static std::string pathOf(const std::string &url) {
    auto start = url.find('/', url.find("://") + 3);
    return url.substr(start);
  }

  fs::path dir_;
  std::unique_ptr<zvservice::Service> service_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> http_;
  // stopService leaves this in place, so a test that restarts the service after using a token
  // clears it first.
  std::string token_;
};

TEST_F(ServiceTest, TokenChecksTheBasicClientCredential) {
  auto good = postToken(basic(kClientId, kClientSecret));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  json reply = json::parse(good->body);
  EXPECT_EQ(reply["status"], "ok");
  EXPECT_EQ(reply["token"].get<std::string>().size(), 64u);

  struct Case {
    const char *what;
    std::string header;
  };
  // Each entry breaks the credential at a different point: no header, a wrong half, another
  // scheme, undecodable text, and decoded text without the colon between id and secret.
  const Case refused[] = {
      {"missing", ""},
      {"wrong secret", basic(kClientId, "guess")},
      {"wrong id", basic("someone", kClientSecret)},
      {"not Basic", "NOT_SUPPLIED"},
      {"not Base64", "Basic %%%%"},
      {"no colon", "Basic " + zvservice::base64Encode("justonepart")},
  };
  for (const auto &c : refused) {
    auto r = postToken(c.header);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 401) << c.what;
    json body = json::parse(r->body);
    EXPECT_TRUE(body.contains("errors")) << c.what;
    EXPECT_FALSE(body.contains("token")) << c.what;
  }
}

TEST_F(ServiceTest, EveryCallButTheTokenNeedsALiveBearerToken) {
  const char *paths[] = {"core/genres", "games/songs/1", "help/tnc_mobile"};
  // The 64 letters have the length of a real token, so length alone cannot be what gets that
  // header refused. The last entry is a valid credential, but of the kind only the token call
  // takes.
  const httplib::Headers refused[] = {
      {},
      {{"Authorization", "Bearer "}},
      {{"Authorization", "Bearer " + std::string(64, 'a')}},
      {{"Authorization", basic(kClientId, kClientSecret)}},
  };
  for (const char *path : paths) {
    for (const auto &h : refused) {
      auto r = http_->Get((P + path).c_str(), h);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 401) << path;
      EXPECT_TRUE(json::parse(r->body).contains("errors")) << path;
    }
    get(path);  // with a token it answers
  }
  // A write without a token changes nothing.
  auto r = http_->Post((P + "core/registration").c_str(),
                       "email=x%40zorvel.test&password=abcdefgh&repassword=abcdefgh&type=F&agreement=1&genres1=1&firstname=X",
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  // Logging in is how the test sees that the refused registration stored no member. login() brings
  // its own token, so the failure is about the account and not about access.
  EXPECT_EQ(login("x@zorvel.test", "abcdefgh")["status"], "failed");
}

TEST_F(ServiceTest, LogInChecksThePassword) {
  json ok = login("demo@zorvel.test", "zorvel123");
  ASSERT_EQ(ok["status"], "success");
  EXPECT_EQ(ok["message"]["user_id"], 1);
  EXPECT_EQ(ok["message"]["firstname"], "Demo");
  EXPECT_EQ(ok["message"]["lastname"], "Player");
  EXPECT_EQ(ok["message"]["user_full_name"], "Demo Player");
  EXPECT_EQ(ok["message"]["user_type_name"], "Fan");

  // A wrong password or an unknown user is an ordinary answer, status 200 with "failed" in the
  // body. An empty or absent password is a malformed form and gets 422.
  EXPECT_EQ(login("demo@zorvel.test", "zorvel124")["status"], "failed");
  EXPECT_EQ(login("nobody@zorvel.test", "zorvel123")["status"], "failed");
  json empty = send("POST", "authen/user/login", {{"user", "demo@zorvel.test"}, {"pass", ""}}, 422);
  EXPECT_TRUE(empty.contains("errors"));
  EXPECT_TRUE(send("POST", "authen/user/login", {{"user", "demo@zorvel.test"}}, 422).contains("errors"));
}

TEST_F(ServiceTest, SignedUrlDownloadsTheFile) {
  // The type asked for and the folder on disk are separate names: type "song" is kept in "songs",
  // while "artistphotos" is the same in both.
  const struct {
    std::string name, type, folder, mime;
  } files[] = {{"sunny_side_up.mp3", "song", "songs", "audio/mpeg"},
               {"luna_fernway.png", "artistphotos", "artistphotos", "image/png"}};
  for (const auto &f : files) {
    json r = get("utilities/aws/cloudfront/signed_url/" + f.name + "?filetype=" + f.type);
    std::string url = r.value("cf_signed_url", "");
    // rfind with position 0 can match only at the very start, so this checks that the URL begins
    // with the service's own address.
    ASSERT_EQ(url.rfind(service_->baseUrl(), 0), 0u) << url;
    // What the game does with it: the part before "?" names the file by its last piece.
    std::string base = url.substr(0, url.find('?'));
    EXPECT_EQ(base.substr(base.rfind('/') + 1), f.name);
    auto file = http_->Get(pathOf(url).c_str());  // no bearer token: the signature is the pass
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200) << f.name;
    EXPECT_EQ(file->get_header_value("Content-Type"), f.mime);
    fs::path onDisk = fs::path(ZVSERVICE_SEED_DIR) / "media" / f.folder / f.name;
    EXPECT_EQ(file->body.size(), fs::file_size(onDisk)) << f.name;
  }
  get("utilities/aws/cloudfront/signed_url/sunny_side_up.mp3?filetype=video", 400);
  get("utilities/aws/cloudfront/signed_url/missing.mp3?filetype=song", 404);
}

TEST_F(ServiceTest, ExpiredOrTamperedSignedUrlsAreRefused) {
  auto nowS = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
  std::string good = pathOf(service_->signedUrl("song", "paper_boats.mp3", nowS + 600));
  std::string expired = pathOf(service_->signedUrl("song", "paper_boats.mp3", nowS - 1));
  std::string flipped = good;
  // The last character is swapped for one sure to differ: '0' becomes '1', and anything else
  // becomes '0'.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  std::string otherFile = good;
  otherFile.replace(otherFile.find("paper_boats"), 11, "bicycle_bel");  // same length, same sig
  // This file really is an artist photo, so after the swap the URL names an existing file and only
  // the signature, made for type "song", is wrong.
  std::string otherType = pathOf(service_->signedUrl("song", "luna_fernway.png", nowS + 600));
  otherType.replace(otherType.find("/song/"), 6, "/artistphotos/");
  std::string longer = good;
  // "expires=" is 8 characters long, so this replaces the first digit of the time: 1700000600
  // becomes 9700000600.
  longer.replace(longer.find("expires=") + 8, 1, "9");  // a later expiry than was signed

  // The untouched URL has to work first; otherwise the refusals below could have some other cause
  // than the tampering.
  ASSERT_EQ(http_->Get(good.c_str())->status, 200);
  for (const auto &path : {expired, flipped, otherFile, otherType, longer,
                           good.substr(0, good.find('?')),
                           good.substr(0, good.find("&signature"))}) {
    auto r = http_->Get(path.c_str());
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 403) << path;
    EXPECT_TRUE(json::parse(r->body).contains("errors")) << path;
  }
}

TEST_F(ServiceTest, FileNamesCannotLeaveTheMediaFolders) {
  // Asking for a signature.
  for (const char *name : {"..%2F..%2Fconfig.json", "..", "..%2Fseed.json", ".hidden.mp3",
                           "seed.json", "luna_fernway.png"}) {
    auto r = http_->Get((P + "utilities/aws/cloudfront/signed_url/" + name + "?filetype=song").c_str(), bearer());
    ASSERT_TRUE(r) << name;
    EXPECT_GE(r->status, 400) << name;
    EXPECT_LT(r->status, 500) << name;
    EXPECT_FALSE(json::parse(r->body).contains("cf_signed_url")) << name;
  }
  // Even a correctly signed climbing name is not served.
  auto nowS = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
  // The name is signed in its decoded form and then written with %2F, so that the slashes do not
  // split the path. The 17 is the length of "../../config.json".
  std::string url = pathOf(service_->signedUrl("song", "../../config.json", nowS + 600));
  url.replace(url.find("../../config.json"), 17, "..%2F..%2Fconfig.json");
  auto r = http_->Get(url.c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  // The body is searched as well as the status, so a reply that leaked the configuration would
  // fail even with a 404.
  EXPECT_EQ(r->body.find("client_secret"), std::string::npos);
}

TEST_F(ServiceTest, SearchesPageThroughTheCatalogue) {
  // Titles holding "a", three to a page, as the song search asks by default.
  std::vector<std::string> seen;
  // -1 marks the total as not read yet. It is taken from the first page and later compared with
  // the number of songs gathered over all pages.
  std::int64_t total = -1;
  for (int page = 1;; ++page) {
    json r = get("iap/listing/user_search_songs/7/1/a/3/" + std::to_string(page))["search_result"];
    if (total < 0) total = r["total_records"];
    EXPECT_EQ(r["records_displaying_count"], r["displaying_songs"].size());
    for (const auto &s : r["displaying_songs"]) seen.push_back(s["song_title_tx"]);
    EXPECT_LE(r["displaying_songs"].size(), 3u);
    if (r["has_next_page"] == "N") break;
    ASSERT_EQ(r["has_next_page"], "Y");
    // Stops the loop at the tenth page if the service keeps announcing another one.
    ASSERT_LT(page, 10);
  }
  EXPECT_GT(total, 3);
  EXPECT_EQ(static_cast<std::int64_t>(seen.size()), total);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());  // no repeats
  // The last two path pieces are the page size and the page number. A page beyond the end is an
  // empty result and not an error, whereas a size of 0 or a page "x" gets 422.
  json past = get("iap/listing/user_search_songs/7/1/a/3/9")["search_result"];
  EXPECT_EQ(past["records_displaying_count"], 0);
  EXPECT_EQ(past["has_next_page"], "N");

  // An encoded blank ("+") is a blank; '%' is a plain character, not a wildcard.
  json blank = get("iap/listing/user_search_songs/7/1/in+the/3/1")["search_result"];
  ASSERT_EQ(blank["displaying_songs"].size(), 1u);
  EXPECT_EQ(blank["displaying_songs"][0]["song_title_tx"], "Dance in the Kitchen");
  // %25 decodes to a single '%'. Treated as a wildcard it would match the titles; as a plain
  // character it is found in none.
  EXPECT_EQ(get("iap/listing/user_search_songs/7/1/%25/3/1")["search_result"]["records_displaying_count"], 0);

  // Artists come with their songs, marked as the member owns them.
  json artists = get("iap/listing/user_search_artists/7/1/LUNA/1000/1")["search_result"];
  ASSERT_EQ(artists["displaying_artists"].size(), 1u);
  std::map<std::string, std::string> owned;
  for (const auto &s : artists["displaying_artists"][0]["songs"]) owned[s["song_title_tx"]] = s["purchased_ind"];
  EXPECT_EQ(owned, (std::map<std::string, std::string>{{"Paper Boats", "Y"}, {"Lemonade Stand", "N"}}));

  EXPECT_TRUE(get("iap/listing/user_search_songs/7/1/a/0/1", 422).contains("errors"));
  EXPECT_TRUE(get("iap/listing/user_search_songs/7/1/a/3/x", 422).contains("errors"));
}

TEST_F(ServiceTest, RegisteredMemberCanLogIn) {
  // The password and first name hold '&', '=', '+' and blanks, which have a meaning in form
  // encoding. They come back unchanged only if they are encoded once and decoded once.
  httplib::Params form = {{"email", "new.member@zorvel.test"}, {"password", "sing & joy=1+1"},
                          {"repassword", "sing & joy=1+1"}, {"type", "A"}, {"agreement", "1"},
                          {"genres1", "4"}, {"genres3", "2"}, {"firstname", "Ann & Bo = 1+1"}};
  json made = send("POST", "core/registration", form);
  ASSERT_EQ(made["status"], "success") << made.dump();

  json in = login("new.member@zorvel.test", "sing & joy=1+1");
  ASSERT_EQ(in["status"], "success");
  EXPECT_EQ(in["message"]["firstname"], "Ann & Bo = 1+1");
  EXPECT_EQ(in["message"]["user_type_name"], "Artist");
  EXPECT_EQ(in["message"]["user_id"], made["user_id"]);
  EXPECT_EQ(get("games/purchasedsongs/7/" + std::to_string(in["message"]["user_id"].get<int>())), json::array());

  // The same e-mail again: refused with a message the sign-up form can show.
  json again = send("POST", "core/registration", form);
  // A duplicate address is answered with status 200 and "failed", unlike the 422 for malformed
  // fields below.
  EXPECT_EQ(again["status"], "failed");
  EXPECT_FALSE(again.value("message", "").empty());

  // Bad fields: 422 with the reasons.
  const std::pair<const char *, const char *> bad[] = {
      {"email", "not-an-address"}, {"repassword", "other"},  {"agreement", "0"},
      {"genres1", "8"} /* inactive */, {"password", "short"}, {"type", "X"},
      {"firstname", "  "}};
  for (const auto &[key, value] : bad) {
    httplib::Params f = form;
    // Params is a multimap: emplace alone would add the bad value beside the good one, so the old
    // entry is erased first.
    f.erase(key);
    f.emplace(key, value);
    f.erase("email");
    // The address in form is registered by now, so the other cases use a new one; each refusal
    // then comes from the bad field and not from a duplicate.
    f.emplace("email", std::string(key) == "email" ? value : "other@zorvel.test");
    EXPECT_TRUE(send("POST", "core/registration", f, 422).contains("errors")) << key;
  }
  // If one of the bad forms had been stored in spite of its 422, this login would succeed.
  EXPECT_EQ(login("other@zorvel.test", "sing & joy=1+1")["status"], "failed");
}

TEST_F(ServiceTest, PostedScoreReachesTheLeaderboard) {
  json before = get("games/leaderboard/topinsong/7/1/20");
  ASSERT_FALSE(before.empty());
  std::int64_t top = before[0]["max_score"];

  json posted = send("POST", "games/scores",
                     {{"app_id", "7"}, {"user_id", "1"}, {"score", std::to_string(top + 100)}, {"song_id", "1"}});
  EXPECT_EQ(posted["status"], "success");
  // A low score after the high one must not replace it: with a top of 900 the player posts 1000
  // and then 5, and the board still shows 1000.
  send("POST", "games/scores", {{"app_id", "7"}, {"user_id", "1"}, {"score", "5"}, {"song_id", "1"}});

  json board = get("games/leaderboard/topinsong/7/1/20");
  // The equal size also relies on the seeded board already holding a row for member 1; a newcomer
  // would add one.
  ASSERT_EQ(board.size(), before.size());  // one row per player, at the player's best
  EXPECT_EQ(board[0]["player_name"], "Demo P.");
  EXPECT_EQ(board[0]["max_score"], top + 100);
  for (std::size_t i = 1; i < board.size(); ++i)
    EXPECT_GE(board[i - 1]["max_score"].get<std::int64_t>(), board[i]["max_score"].get<std::int64_t>());
  // The last path piece limits the number of rows.
  EXPECT_EQ(get("games/leaderboard/topinsong/7/1/2").size(), 2u);
  EXPECT_EQ(get("games/leaderboard/topinsong/1/1/20"), json::array());  // another game's board

  EXPECT_TRUE(send("POST", "games/scores", {{"app_id", "7"}, {"score", "10"}, {"song_id", "1"}}, 422).contains("errors"));
  EXPECT_TRUE(send("POST", "games/scores", {{"app_id", "7"}, {"user_id", "1"}, {"score", "ten"}, {"song_id", "1"}}, 422)
                  .contains("errors"));
  get("games/leaderboard/topinsong/7/0/20", 400);
}

// A form value is everything after the first '=' of its pair.
TEST_F(ServiceTest, FormValuesRunFromTheFirstEquals) {
  // The body goes out exactly as written. send() would encode a second '=' and hide the case under
  // test.
  auto post = [&](const std::string &body) {
    return http_->Post((P + "games/scores").c_str(), bearer(), body, "application/x-www-form-urlencoded");
  };
  // Split at the first '=', the value is "1=1". A parser that dropped the rest would see member 1
  // and accept the score.
  auto r = post("app_id=7&user_id=1=1&score=5&song_id=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 422) << r->body;  // "1=1" names no member
  r = post("app_id=7&user_id=1&score=5=5&song_id=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 422) << r->body;
  // %31 decodes to "1", and the empty pair and the name without '=' are tolerated, so this form is
  // accepted.
  r = post("app_id=7&user_id=%31&score=5&song_id=1&&flag");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
}

namespace {
// A raw loopback connection to the service, for clients that misbehave.
struct RawClient {
  // -1 means not connected; the destructor closes only a real descriptor.
  int fd = -1;
  explicit RawClient(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  // True only when the whole string was taken. MSG_NOSIGNAL turns writing to a closed connection
  // into an error return, where SIGPIPE would end the test process.
  bool send(const std::string &s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); }
  // What arrives within ms; empty with closed set when the server hung up.
  std::string receive(int ms, bool &closed) {
    // A timeout returns an empty string with closed still false, so callers can tell a quiet
    // server from one that hung up.
    closed = false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return "";
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) closed = true;
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
};
}  // namespace

// Whether the service has closed the connection (without waiting).
bool closedByService(const RawClient &c) {
  pollfd p{c.fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char b[4096];
  // The peek leaves waiting bytes in place for a later read, and a connection that still has
  // unread bytes counts as open.
  return ::recv(c.fd, b, sizeof b, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// A body announced over the limit is refused from its head, also where no credential is asked:
// the 413 and the close come while the client is still sending, long before the body's end.
TEST_F(ServiceTest, BodyOverTheLimitIsRefusedFromItsHeadUnread) {
  RawClient big(service_->port());
  ASSERT_GE(big.fd, 0);
  ASSERT_TRUE(big.send("POST " + P + "token HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n"));
  const std::string chunk(64 * 1024, 'b');
  const size_t bound = 256u << 20;  // a quarter of the announced body, at most
  size_t sent = 0;
  std::string answer;
  bool closed = false;
  while (sent < bound && !closed) {
    // Waiting for both directions lets the test pick up the answer while it is still sending.
    // Input is looked at first, so the refusal is read even when there is room to send more; 3 s
    // without either ends the loop.
    pollfd p{big.fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 3000) <= 0) break;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t n = ::recv(big.fd, buf, sizeof buf, 0);
      if (n > 0) answer.append(buf, static_cast<size_t>(n));
      else closed = true;
    } else if (p.revents & POLLOUT) {
      ssize_t n = ::send(big.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN) closed = true;
    }
  }
  EXPECT_NE(answer.find(" 413 "), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"status\":\"error\""), std::string::npos) << answer;
  EXPECT_TRUE(closed) << "the connection is closed after the refusal";
  // Bytes resting in the kernel's socket buffers count as sent though the service never read them,
  // so the bound is 64 MiB and not near zero.
  EXPECT_LT(sent, size_t{64} << 20) << "the service read the body it refused";

  // A head that never ends is refused once it passes its limit.
  RawClient endless(service_->port());
  // No blank line follows, so the head is never complete, and its 70 KiB can only run into the
  // size limit.
  ASSERT_TRUE(endless.send("GET " + P + "core/genres HTTP/1.1\r\nX-Long: " + std::string(70 * 1024, 'a')));
  closed = false;
  answer = endless.receive(3000, closed);
  EXPECT_NE(answer.find(" 431 "), std::string::npos) << answer;
}

// A request refused before its body is read (no token) leaves the connection ready for the next
// one: both requests sent at once get their own answers, in order.
TEST_F(ServiceTest, ARefusedRequestsUnreadBodyIsSkippedOnItsConnection) {
  RawClient c(service_->port());
  ASSERT_GE(c.fd, 0);
  std::string body = "app_id=7&user_id=1&score=5&song_id=1";
  // The POST carries no Authorization and gets 401; its exact Content-Length shows where the GET
  // begins. If the body were not skipped, its text would be read as the start of the next request.
  // The token is fetched over http_'s own connection.
  ASSERT_TRUE(c.send("POST " + P + "games/scores HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                     "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                     "GET " + P + "core/genres HTTP/1.1\r\nHost: x\r\nAuthorization: " + bearer().begin()->second +
                     "\r\nConnection: close\r\n\r\n"));
  std::string answers;
  bool closed = false;
  // At most 50 waits of 200 ms, so 10 s. The "Connection: close" on the second request normally
  // ends the loop much earlier.
  for (int i = 0; i < 50 && !closed; ++i) answers += c.receive(200, closed);
  size_t first = answers.find("HTTP/1.1 401"), second = answers.find("HTTP/1.1 200");
  EXPECT_NE(first, std::string::npos) << answers;
  EXPECT_NE(second, std::string::npos) << answers;
  EXPECT_LT(first, second);
  EXPECT_NE(answers.find("Pop"), std::string::npos) << "the genres reply";
}

// Clients that trickle their request heads hold no worker: with more of them than workers, a
// normal request is answered while every one of them is still connected. A head has a deadline
// from its first byte, so a client that sends a byte well within each pause limit is still cut
// off.
TEST_F(ServiceTest, BodyLimitAndSlowClientsLeaveTheServiceToOthers) {
  stopService();
  startService([](zvservice::Settings &s) {
    // Three workers face six slow clients. One byte each 100 ms stays well inside the 1000 ms
    // pause limit, so only the 2000 ms limit for the whole request can cut them off.
    s.threads = 3;
    s.readTimeoutMs = 1000;
    s.requestTimeoutMs = 2000;
  });
  {
    RawClient big(service_->port());
    ASSERT_GE(big.fd, 0);
    ASSERT_TRUE(big.send("POST " + P + "token HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n"));
    bool closed = false;
    std::string answer = big.receive(3000, closed);
    EXPECT_NE(answer.find(" 413 "), std::string::npos) << answer;
  }

  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 6; ++i) {
    slow.push_back(std::make_unique<RawClient>(service_->port()));
    // The head lacks its closing blank line, so the service has to go on waiting for the rest.
    ASSERT_TRUE(slow.back()->send("GET " + P + "core/genres HTTP/1.1\r\n"));
  }
  std::atomic<bool> stopTrickle{false};
  std::thread trickle([&] {
    for (int k = 0; k < 60 && !stopTrickle; ++k) {  // a byte each 100 ms, for 6 s at most
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (auto &c : slow) c->send("X");
    }
  });
  // Long enough that a service stuck on the slow clients would answer late and fail the count of
  // open connections, instead of showing up as a client timeout.
  http_->set_read_timeout(10, 0);
  auto r = http_->Get((P + "core/genres").c_str(), bearer());
  // Counted right after the answer, because the slow clients are due to be cut off soon after and
  // would no longer show who waited for whom.
  int openAtTheAnswer = 0;
  for (auto &c : slow) openAtTheAnswer += closedByService(*c) ? 0 : 1;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(openAtTheAnswer, 6) << "the normal request waited for the trickling ones to be cut off";
  bool allClosed = false;
  for (int i = 0; i < 100 && !allClosed; ++i) {  // at most the trickle's 6 s
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    allClosed = std::all_of(slow.begin(), slow.end(), [](auto &c) { return closedByService(*c); });
  }
  stopTrickle = true;
  // The thread uses slow and the flag by reference, so it has to end before they go out of scope.
  trickle.join();
  EXPECT_TRUE(allClosed) << "a trickling client is cut off";

  // A body the client sends only once asked for it (100-continue) has the same deadline.
  RawClient asked(service_->port());
  ASSERT_TRUE(asked.send("POST " + P + "token HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 1000\r\n\r\n"));
  bool closed = false;
  EXPECT_NE(asked.receive(3000, closed).find(" 100 "), std::string::npos);
  for (int k = 0; k < 60 && !closed; ++k) {  // a byte each 100 ms, for 6 s at most
    asked.send("a");
    // The wait for a reply also sets the pace: when nothing arrives it takes the full 100 ms
    // before the next byte.
    asked.receive(100, closed);  // an error reply may come before the close
  }
  EXPECT_TRUE(closed) << "a trickled body is cut off";
}

TEST_F(ServiceTest, AddedSongJoinsTheCollectionAndTheDatabaseOutlivesARestart) {
  json owned = get("games/purchasedsongs/7/1");
  ASSERT_EQ(owned.size(), 3u);
  json added = send("PUT", "iap/transaction/add", {{"app_id", "7"}, {"user_id", "1"}, {"song_id", "5"}});
  EXPECT_EQ(added["status"], "success");
  // The unknown song is refused, and the count of four after the restart confirms it was not
  // stored: three from the seed plus song 5.
  send("PUT", "iap/transaction/add", {{"app_id", "7"}, {"user_id", "1"}, {"song_id", "99"}}, 422);

  stopService();
  startService();  // same database: kept, not seeded again
  // Emptied so that the next get() asks the restarted service for a new token.
  token_.clear();
  json after = get("games/purchasedsongs/7/1");
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3]["id"], 5);
  EXPECT_EQ(after[3]["purchased_ind"], "Y");
}

}  // namespace
