// SQLite store of the stand-in service; see store.h.
#include "store.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string_view>

namespace zvservice {
namespace {

using nlohmann::json;

// One prepared statement; values are bound by position, never pasted into the SQL.
class Stmt {
 public:
  Stmt(sqlite3 *db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db));
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt &) = delete;
  Stmt &operator=(const Stmt &) = delete;

  Stmt &bind(int i, std::int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Stmt &bind(int i, double v) {
    sqlite3_bind_double(s_, i, v);
    return *this;
  }
  Stmt &bind(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt &bindNull(int i) {
    sqlite3_bind_null(s_, i);
    return *this;
  }
  // True while a row is ready.
  bool step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
  }
  // Runs a statement that returns no row; the SQLite code (SQLITE_DONE, SQLITE_CONSTRAINT...).
  int run() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) rc = SQLITE_DONE;
    return rc;
  }
  std::int64_t i64(int c) { return sqlite3_column_int64(s_, c); }
  double real(int c) { return sqlite3_column_double(s_, c); }
  bool isNull(int c) { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
  std::string text(int c) {
    auto p = sqlite3_column_text(s_, c);
    return p ? std::string(reinterpret_cast<const char *>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(s_, c)))
             : std::string();
  }

 private:
  sqlite3 *db_;
  sqlite3_stmt *s_ = nullptr;
};

// The columns every song reply carries, in the order songRecord reads them; ?1 is the member
// whose ownership fills purchased_ind (0: nobody).
#define SONG_COLUMNS                                                                  \
  "s.id, s.title, a.name, a.id, s.genre_id, g.genre_nm, s.price, s.song_file, "      \
  "a.photo_file, s.duration_s, s.word_timing, "                                       \
  "EXISTS(SELECT 1 FROM owned o WHERE o.user_id = ?1 AND o.song_id = s.id) "
#define SONG_FROM                                  \
  " FROM songs s JOIN artists a ON a.id = s.artist_id " \
  "LEFT JOIN genres g ON g.genre_id = s.genre_id "

json priceValue(double p) {
  // Whole prices go out as integers so a free song reads as 0, not 0.0.
  if (p == static_cast<double>(static_cast<std::int64_t>(p))) return static_cast<std::int64_t>(p);
  return p;
}

json songRecord(Stmt &q, bool withTiming) {
  json r;
  r["id"] = q.i64(0);
  r["song_id"] = q.i64(0);
  r["song_title_tx"] = q.text(1);
  r["artist_name"] = q.text(2);
  r["artist_id"] = q.i64(3);
  r["genre_id"] = q.isNull(4) ? json(nullptr) : json(q.i64(4));
  r["genre_nm"] = q.isNull(5) ? json(nullptr) : json(q.text(5));
  r["price"] = priceValue(q.real(6));
  r["song_filename"] = q.text(7);
  r["photo_file_name"] = q.text(8);
  r["photo_thumbnail"] = q.text(8);
  r["duration_s"] = q.real(9);
  r["purchased_ind"] = q.i64(11) ? "Y" : "N";
  if (withTiming) {
    json timing = json::parse(q.text(10), nullptr, false);
    if (!timing.is_array()) timing = json::array();
    r["advanced_info"] = {{"word_timing", timing}};
  }
  return r;
}

void exec(sqlite3 *db, const char *sql) {
  char *msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string m = msg ? msg : "sqlite error";
    sqlite3_free(msg);
    throw std::runtime_error(m);
  }
}

const char *kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, pw_hash TEXT NOT NULL,
  firstname TEXT NOT NULL, lastname TEXT NOT NULL DEFAULT '', user_type TEXT NOT NULL,
  genre1 INTEGER, genre2 INTEGER, genre3 INTEGER, created_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS genres(
  genre_id INTEGER PRIMARY KEY, genre_nm TEXT NOT NULL, active_ind TEXT NOT NULL DEFAULT 'Y');
CREATE TABLE IF NOT EXISTS artists(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, photo_file TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS songs(
  id INTEGER PRIMARY KEY, title TEXT NOT NULL, artist_id INTEGER NOT NULL REFERENCES artists(id),
  genre_id INTEGER REFERENCES genres(genre_id), price REAL NOT NULL DEFAULT 0,
  song_file TEXT NOT NULL, duration_s REAL NOT NULL DEFAULT 0,
  word_timing TEXT NOT NULL DEFAULT '[]');
CREATE TABLE IF NOT EXISTS owned(
  user_id INTEGER NOT NULL REFERENCES users(id), song_id INTEGER NOT NULL REFERENCES songs(id),
  app_id INTEGER NOT NULL, price_paid REAL NOT NULL DEFAULT 0, added_at INTEGER NOT NULL,
  PRIMARY KEY(user_id, song_id));
CREATE TABLE IF NOT EXISTS scores(
  id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL, user_id INTEGER NOT NULL REFERENCES users(id),
  song_id INTEGER NOT NULL REFERENCES songs(id), score INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS scores_by_song ON scores(app_id, song_id, score);
CREATE TABLE IF NOT EXISTS points(
  id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL, user_id INTEGER NOT NULL REFERENCES users(id),
  song_id INTEGER NOT NULL REFERENCES songs(id), points INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
)sql";

std::int64_t count(Stmt &q) { return q.step() ? q.i64(0) : 0; }

// Songs ranked over their sales: `sql` selects SONG_COLUMNS plus the ranking figure, which goes
// out under `figure`; ?1 is the member, ?2 the limit.
json rankedSongs(sqlite3 *db, const char *sql, std::int64_t userId, int limit, const char *figure) {
  Stmt q(db, sql);
  q.bind(1, userId).bind(2, std::int64_t{limit});
  json out = json::array();
  while (q.step()) {
    json r = songRecord(q, false);
    r[figure] = q.i64(12);
    out.push_back(std::move(r));
  }
  return out;
}

// A member row selected as MEMBER_SELECT.
#define MEMBER_SELECT "SELECT id, email, pw_hash, firstname, lastname, user_type FROM users "
Member memberOf(Stmt &q) { return Member{q.i64(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)}; }

}  // namespace

Store::~Store() {
  if (db_) sqlite3_close(db_);
}

bool Store::open(const std::string &path, std::string &error) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open database " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  try {
    exec(db_, kSchema);
  } catch (const std::exception &e) {
    error = std::string("cannot create tables: ") + e.what();
    return false;
  }
  return true;
}

bool Store::empty() {
  Stmt q(db_, "SELECT (SELECT COUNT(*) FROM songs) + (SELECT COUNT(*) FROM users)");
  return count(q) == 0;
}

bool Store::seed(const json &seed, std::string &error) {
  try {
    exec(db_, "BEGIN");
    for (const auto &g : seed.at("genres")) {
      Stmt q(db_, "INSERT INTO genres(genre_id, genre_nm, active_ind) VALUES(?, ?, ?)");
      q.bind(1, g.at("genre_id").get<std::int64_t>())
          .bind(2, g.at("genre_nm").get<std::string>())
          .bind(3, g.value("active_ind", std::string("Y")));
      if (q.run() != SQLITE_DONE) throw std::runtime_error("genre row refused");
    }
    for (const auto &a : seed.at("artists")) {
      Stmt q(db_, "INSERT INTO artists(id, name, photo_file) VALUES(?, ?, ?)");
      q.bind(1, a.at("id").get<std::int64_t>())
          .bind(2, a.at("name").get<std::string>())
          .bind(3, a.at("photo").get<std::string>());
      if (q.run() != SQLITE_DONE) throw std::runtime_error("artist row refused");
    }
    for (const auto &s : seed.at("songs")) {
      Stmt q(db_,
             "INSERT INTO songs(id, title, artist_id, genre_id, price, song_file, duration_s, "
             "word_timing) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
      q.bind(1, s.at("id").get<std::int64_t>())
          .bind(2, s.at("title").get<std::string>())
          .bind(3, s.at("artist_id").get<std::int64_t>())
          .bind(4, s.at("genre_id").get<std::int64_t>())
          .bind(5, s.at("price").get<double>())
          .bind(6, s.at("file").get<std::string>())
          .bind(7, s.at("duration_s").get<double>())
          .bind(8, s.at("word_timing").dump());
      if (q.run() != SQLITE_DONE) throw std::runtime_error("song row refused");
    }
    // Members come with password_record already hashed by the caller; owned songs and scores
    // name members by e-mail and date themselves in days before `now`.
    const std::int64_t now = seed.at("now").get<std::int64_t>();
    const std::int64_t appId = seed.at("game_id").get<std::int64_t>();
    for (const auto &m : seed.at("members")) {
      NewMember nm{m.at("email").get<std::string>(), m.at("password_record").get<std::string>(),
                   m.at("firstname").get<std::string>(), m.at("type").get<std::string>(),
                   m.value("genre1", std::int64_t{0}), m.value("genre2", std::int64_t{0}),
                   m.value("genre3", std::int64_t{0})};
      auto id = addMember(nm);
      if (!id) throw std::runtime_error("member " + nm.email + " listed twice");
      Stmt q(db_, "UPDATE users SET lastname = ? WHERE id = ?");
      q.bind(1, m.value("lastname", std::string())).bind(2, *id);
      q.run();
    }
    auto memberId = [&](const json &row) {
      auto m = memberByEmail(row.at("email").get<std::string>());
      if (!m) throw std::runtime_error("unknown member " + row.at("email").get<std::string>());
      return m->id;
    };
    for (const auto &o : seed.at("owned")) {
      std::int64_t song = o.at("song").get<std::int64_t>();
      if (!songExists(song)) throw std::runtime_error("owned song " + std::to_string(song) + " is not in the catalogue");
      addOwned(memberId(o), song, appId, now - 86400 * o.at("days_ago").get<std::int64_t>());
    }
    for (const auto &sc : seed.at("scores")) {
      std::int64_t song = sc.at("song").get<std::int64_t>();
      if (!songExists(song)) throw std::runtime_error("scored song " + std::to_string(song) + " is not in the catalogue");
      addScore(appId, memberId(sc), song, sc.at("score").get<std::int64_t>(),
               now - 86400 * sc.at("days_ago").get<std::int64_t>());
    }
    exec(db_, "COMMIT");
  } catch (const std::exception &e) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    error = std::string("seed data: ") + e.what();
    return false;
  }
  return true;
}

std::optional<Member> Store::memberByEmail(const std::string &email) {
  Stmt q(db_, MEMBER_SELECT "WHERE email = ?");
  q.bind(1, email);
  if (!q.step()) return std::nullopt;
  return memberOf(q);
}

std::optional<Member> Store::memberById(std::int64_t id) {
  Stmt q(db_, MEMBER_SELECT "WHERE id = ?");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return memberOf(q);
}

std::optional<std::int64_t> Store::addMember(const NewMember &m) {
  Stmt q(db_,
         "INSERT INTO users(email, pw_hash, firstname, user_type, genre1, genre2, genre3, "
         "created_at) VALUES(?, ?, ?, ?, ?, ?, ?, strftime('%s','now'))");
  q.bind(1, m.email).bind(2, m.passwordRecord).bind(3, m.firstname).bind(4, m.userType);
  const std::int64_t genres[] = {m.genre1, m.genre2, m.genre3};
  for (int i = 0; i < 3; ++i) {
    if (genres[i] > 0)
      q.bind(5 + i, genres[i]);
    else
      q.bindNull(5 + i);
  }
  int rc = q.run();
  if (rc == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_CONSTRAINT) return std::nullopt;
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("insert member: ") + sqlite3_errmsg(db_));
  return sqlite3_last_insert_rowid(db_);
}

bool Store::songExists(std::int64_t songId) {
  Stmt q(db_, "SELECT COUNT(*) FROM songs WHERE id = ?");
  q.bind(1, songId);
  return count(q) > 0;
}

json Store::ownedSongs(std::int64_t userId) {
  Stmt q(db_, "SELECT " SONG_COLUMNS SONG_FROM
              "JOIN owned w ON w.song_id = s.id WHERE w.user_id = ?1 "
              "ORDER BY w.added_at, w.rowid");
  q.bind(1, userId);
  json out = json::array();
  while (q.step()) out.push_back(songRecord(q, false));
  return out;
}

std::optional<json> Store::songInfo(std::int64_t songId) {
  Stmt q(db_, "SELECT " SONG_COLUMNS SONG_FROM "WHERE s.id = ?2");
  q.bind(1, std::int64_t{0}).bind(2, songId);
  if (!q.step()) return std::nullopt;
  json r = songRecord(q, true);
  r.erase("purchased_ind");  // no member in this request
  return r;
}

json Store::topSongs(std::int64_t userId, int limit) {
  return rankedSongs(db_,
                     "SELECT " SONG_COLUMNS ", COUNT(w.user_id) AS owners" SONG_FROM
                     "JOIN owned w ON w.song_id = s.id GROUP BY s.id ORDER BY owners DESC, s.id "
                     "LIMIT ?2",
                     userId, limit, "owners_count");
}

json Store::recentlySold(std::int64_t userId, int limit) {
  return rankedSongs(db_,
                     "SELECT " SONG_COLUMNS ", MAX(w.added_at) AS last_sold" SONG_FROM
                     "JOIN owned w ON w.song_id = s.id GROUP BY s.id ORDER BY last_sold DESC, s.id "
                     "LIMIT ?2",
                     userId, limit, "last_sold_at");
}

Page Store::searchArtists(const std::string &term, std::int64_t userId, int limit,
                          std::int64_t offset) {
  Page page;
  // instr rather than LIKE so '%' and '_' in a term are plain characters.
  Stmt n(db_, "SELECT COUNT(*) FROM artists WHERE instr(lower(name), lower(?)) > 0");
  n.bind(1, term);
  page.total = count(n);
  Stmt q(db_,
         "SELECT id, name, photo_file FROM artists WHERE instr(lower(name), lower(?)) > 0 "
         "ORDER BY name, id LIMIT ? OFFSET ?");
  q.bind(1, term).bind(2, std::int64_t{limit}).bind(3, offset);
  while (q.step()) {
    json artist = {{"artist_id", q.i64(0)},
                   {"artist_name", q.text(1)},
                   {"photo_thumbnail", q.text(2)},
                   {"songs", json::array()}};
    Stmt songs(db_, "SELECT " SONG_COLUMNS SONG_FROM "WHERE s.artist_id = ?2 ORDER BY s.title, s.id");
    songs.bind(1, userId).bind(2, q.i64(0));
    while (songs.step()) artist["songs"].push_back(songRecord(songs, false));
    page.items.push_back(std::move(artist));
  }
  return page;
}

Page Store::searchSongs(const std::string &term, std::int64_t userId, int limit,
                        std::int64_t offset) {
  Page page;
  Stmt n(db_, "SELECT COUNT(*) FROM songs WHERE instr(lower(title), lower(?)) > 0");
  n.bind(1, term);
  page.total = count(n);
  Stmt q(db_, "SELECT " SONG_COLUMNS SONG_FROM
              "WHERE instr(lower(s.title), lower(?2)) > 0 ORDER BY s.title, s.id "
              "LIMIT ?3 OFFSET ?4");
  q.bind(1, userId).bind(2, term).bind(3, std::int64_t{limit}).bind(4, offset);
  while (q.step()) page.items.push_back(songRecord(q, false));
  return page;
}

bool Store::addOwned(std::int64_t userId, std::int64_t songId, std::int64_t appId,
                     std::int64_t now) {
  Stmt q(db_,
         "INSERT OR IGNORE INTO owned(user_id, song_id, app_id, price_paid, added_at) "
         "SELECT ?1, s.id, ?3, s.price, ?4 FROM songs s WHERE s.id = ?2");
  q.bind(1, userId).bind(2, songId).bind(3, appId).bind(4, now);
  if (q.run() != SQLITE_DONE) throw std::runtime_error(std::string("add song: ") + sqlite3_errmsg(db_));
  return sqlite3_changes(db_) > 0;
}

std::int64_t Store::addScore(std::int64_t appId, std::int64_t userId, std::int64_t songId,
                             std::int64_t score, std::int64_t now) {
  Stmt q(db_,
         "INSERT INTO scores(app_id, user_id, song_id, score, created_at) VALUES(?, ?, ?, ?, ?)");
  q.bind(1, appId).bind(2, userId).bind(3, songId).bind(4, score).bind(5, now);
  if (q.run() != SQLITE_DONE) throw std::runtime_error(std::string("add score: ") + sqlite3_errmsg(db_));
  return sqlite3_last_insert_rowid(db_);
}

std::int64_t Store::bestScore(std::int64_t appId, std::int64_t userId, std::int64_t songId) {
  Stmt q(db_, "SELECT COALESCE(MAX(score), 0) FROM scores WHERE app_id = ? AND user_id = ? AND song_id = ?");
  q.bind(1, appId).bind(2, userId).bind(3, songId);
  return count(q);
}

json Store::leaderboard(std::int64_t appId, std::int64_t songId, int count) {
  Stmt q(db_,
         "SELECT u.id, u.firstname, u.lastname, MAX(sc.score) AS best FROM scores sc "
         "JOIN users u ON u.id = sc.user_id WHERE sc.app_id = ? AND sc.song_id = ? "
         "GROUP BY u.id ORDER BY best DESC, MIN(sc.created_at), u.id LIMIT ?");
  q.bind(1, appId).bind(2, songId).bind(3, std::int64_t{count});
  json out = json::array();
  int rank = 0;
  while (q.step()) {
    // First name and the last name's initial: the board is public.
    std::string name = q.text(1);
    std::string last = q.text(2);
    if (!last.empty()) name += " " + last.substr(0, 1) + ".";
    out.push_back({{"rank", ++rank},
                   {"user_id", q.i64(0)},
                   {"player_name", name},
                   {"max_score", q.i64(3)}});
  }
  return out;
}

json Store::genres() {
  Stmt q(db_, "SELECT genre_id, genre_nm, active_ind FROM genres ORDER BY genre_id");
  json out = json::array();
  while (q.step())
    out.push_back({{"genre_id", q.i64(0)}, {"genre_nm", q.text(1)}, {"active_ind", q.text(2)}});
  return out;
}

bool Store::activeGenre(std::int64_t genreId) {
  Stmt q(db_, "SELECT COUNT(*) FROM genres WHERE genre_id = ? AND active_ind = 'Y'");
  q.bind(1, genreId);
  return count(q) > 0;
}

std::int64_t Store::addPoints(std::int64_t appId, std::int64_t userId, std::int64_t songId,
                              std::int64_t points, std::int64_t now) {
  Stmt q(db_,
         "INSERT INTO points(app_id, user_id, song_id, points, created_at) VALUES(?, ?, ?, ?, ?)");
  q.bind(1, appId).bind(2, userId).bind(3, songId).bind(4, points).bind(5, now);
  if (q.run() != SQLITE_DONE) throw std::runtime_error(std::string("add points: ") + sqlite3_errmsg(db_));
  Stmt t(db_, "SELECT COALESCE(SUM(points), 0) FROM points WHERE user_id = ?");
  t.bind(1, userId);
  return count(t);
}

}  // namespace zvservice
