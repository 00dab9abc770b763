// Libraries loaded on first call: a library that is there is opened once and its functions are
// its own; a missing library or function gives nullptr with one diagnostic naming it.
#include "engine/platform/lazylib.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

TEST(LazyLib, MissingLibraryGivesNullWithOneDiagnostic) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(engine::lazylib::open("libzv-no-such-library.so.7"), nullptr);
  EXPECT_EQ(engine::lazylib::symbol("libzv-no-such-library.so.7", "anything"), nullptr);
  EXPECT_EQ(engine::lazylib::open("libzv-no-such-library.so.7"), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot load the library libzv-no-such-library.so.7"), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot load", err.find("cannot load") + 1), std::string::npos) << "reported once: " << err;
}

TEST(LazyLib, PresentLibraryIsOpenedOnceAndGivesItsOwnFunctions) {
  void* a = engine::lazylib::open("libcurl.so.4");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(engine::lazylib::open("libcurl.so.4"), a);
  // The library's own curl_version, not the program's forwarding definition of anything.
  auto* version = reinterpret_cast<char* (*)()>(engine::lazylib::symbol("libcurl.so.4", "curl_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version()).rfind("libcurl/", 0), 0u) << version();
  EXPECT_NE(engine::lazylib::symbol("libcurl.so.4", "curl_easy_init"), reinterpret_cast<void*>(&curl_easy_init));
}

TEST(LazyLib, MissingFunctionGivesNullWithADiagnostic) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(engine::lazylib::symbol("libcurl.so.4", "zv_no_such_function"), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("libcurl.so.4 has no zv_no_such_function"), std::string::npos) << err;
}

// The forwarding definitions pass each kind of option argument through as libcurl reads it.
TEST(LazyLib, CurlOptionsOfEveryKindReachLibcurl) {
  ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
  CURL* c = curl_easy_init();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 1234L), CURLE_OK);                         // long
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_URL, "http://127.0.0.1:9/x"), CURLE_OK);                // pointer
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1) << 40), CURLE_OK);  // off_t
  auto onBody = +[](char*, size_t size, size_t count, void*) { return size * count; };
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody), CURLE_OK);                    // function
  // A bad value is refused by libcurl itself: the argument arrived as given.
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_SSLVERSION, 999L), CURLE_BAD_FUNCTION_ARGUMENT);
  char* url = nullptr;
  EXPECT_EQ(curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &url), CURLE_OK);
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "http://127.0.0.1:9/x");
  EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
  curl_easy_cleanup(c);
  curl_global_cleanup();
}
