// A seat's secret and the digest its host keeps of it.
#include <gtest/gtest.h>

#include <string>

#include "net/net.h"

namespace {

// Known answers: an empty text, one block, a text whose padding needs a second
// block, and a long one of many blocks.
TEST(SeatSecret, TheDigestIsSha256) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_EQ(net::secretDigest(c.text), c.digest);
  }
}

TEST(SeatSecret, EachSecretIsNewAndOnlyItsOwnDigestMatches) {
  const std::string a = net::newSeatSecret();
  const std::string b = net::newSeatSecret();
  EXPECT_EQ(a.size(), 2 * net::kSecretBytes);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(net::sameDigest(net::secretDigest(a), net::secretDigest(a)));
  EXPECT_FALSE(net::sameDigest(net::secretDigest(a), net::secretDigest(b)));
  EXPECT_FALSE(net::sameDigest(net::secretDigest(a), net::secretDigest(a).substr(1)));
}

}  // namespace
