// The stand-in service's SQLite store: members, catalogue, collections, scores, points.
// Every query is a prepared statement with bound values; replies are built as JSON here so the
// HTTP layer only routes and checks input.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace zvservice {

struct Member {
  std::int64_t id = 0;
  std::string email;
  std::string passwordRecord;
  std::string firstname;
  std::string lastname;
  std::string userType;  // "A" artist, "F" fan
};

struct NewMember {
  std::string email;
  std::string passwordRecord;
  std::string firstname;
  std::string userType;
  std::int64_t genre1 = 0, genre2 = 0, genre3 = 0;  // 0: none
};

struct Page {
  std::int64_t total = 0;
  nlohmann::json items = nlohmann::json::array();
};

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // Opens (creating) the database and its tables; false with a message on failure.
  bool open(const std::string &path, std::string &error);
  bool empty();
  // Loads the seed document (see data/seed.json) in one transaction; false with a message.
  bool seed(const nlohmann::json &seed, std::string &error);

  std::optional<Member> memberByEmail(const std::string &email);
  std::optional<Member> memberById(std::int64_t id);
  // The new member's id, or nothing when the e-mail is taken.
  std::optional<std::int64_t> addMember(const NewMember &m);

  bool songExists(std::int64_t songId);
  // Owned songs in the order they joined the collection.
  nlohmann::json ownedSongs(std::int64_t userId);
  // One song's full record with advanced_info, or nothing.
  std::optional<nlohmann::json> songInfo(std::int64_t songId);
  // userId 0 means no member: nothing counts as owned.
  nlohmann::json topSongs(std::int64_t userId, int limit);
  nlohmann::json recentlySold(std::int64_t userId, int limit);
  Page searchArtists(const std::string &term, std::int64_t userId, int limit, std::int64_t offset);
  Page searchSongs(const std::string &term, std::int64_t userId, int limit, std::int64_t offset);
  // True when the song joined the collection now, false when it was there already.
  bool addOwned(std::int64_t userId, std::int64_t songId, std::int64_t appId, std::int64_t now);

  std::int64_t addScore(std::int64_t appId, std::int64_t userId, std::int64_t songId,
                        std::int64_t score, std::int64_t now);
  std::int64_t bestScore(std::int64_t appId, std::int64_t userId, std::int64_t songId);
  nlohmann::json leaderboard(std::int64_t appId, std::int64_t songId, int count);

  nlohmann::json genres();
  bool activeGenre(std::int64_t genreId);

  // Adds points and returns the member's new total.
  std::int64_t addPoints(std::int64_t appId, std::int64_t userId, std::int64_t songId,
                         std::int64_t points, std::int64_t now);

 private:
  sqlite3 *db_ = nullptr;
};

}  // namespace zvservice
