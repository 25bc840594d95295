#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace dezek {
namespace {

TEST(CodePage, HighBytesBecomeTheirCharactersInUtf8) {
  const struct {
    const char* number;
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {"437", 0x82, "\xc3\xa9"},      // é
      {"437", 0x8E, "\xc3\x84"},      // Ä
      {"437", 0xE1, "\xc3\x9f"},      // ß
      {"437", 0xB0, "\xe2\x96\x91"},  // ░
      {"850", 0xD5, "\xc4\xb1"},      // ı, where 437 has a box-drawing piece
      {"866", 0x82, "\xd0\x92"},      // В
  };
  for (const auto& c : cases) {
    const std::optional<CodePage> page = load_code_page(c.number);
    ASSERT_TRUE(page) << c.number;
    EXPECT_EQ(page->high[c.byte - 0x80u], c.utf8) << c.number << " " << int{c.byte};
  }
}

TEST(CodePage, OnlySingleByteAsciiPagesNamedByNumber) {
  for (const char* refused : {"", "999", "UTF-8", "CP437", "../437", "437 ", "037", "123456"}) {
    EXPECT_FALSE(load_code_page(refused)) << refused;
  }
}

TEST(CodePage, HostNameChangesOnlyHighBytes) {
  const std::optional<CodePage> page = load_code_page("437");
  ASSERT_TRUE(page);
  const std::string stored = "r\x82sum\x82\\a b\x01.TXT";
  EXPECT_EQ(host_name(stored, &*page), "r\xc3\xa9sum\xc3\xa9\\a b\x01.TXT");
  EXPECT_EQ(host_name_length(stored, &*page), host_name(stored, &*page).size());
  EXPECT_EQ(host_name(stored, nullptr), stored);
  EXPECT_EQ(host_name_length(stored, nullptr), stored.size());
}

// Where ASCII ends: 0x7F is the last byte kept as it is, 0x80 the first one
// turned into UTF-8, 0xFF the last; the length of the host's name counts
// the same way.
TEST(CodePage, AsciiEndsBelow0x80) {
  const std::optional<CodePage> page = load_code_page("437");
  ASSERT_TRUE(page);
  const struct {
    char byte;
    const char* host;
  } cases[] = {
      {'\x7f', "\x7f"},
      {'\x80', "\xc3\x87"},  // Ç
      {'\xff', "\xc2\xa0"},  // no-break space
  };
  for (const auto& c : cases) {
    const std::string stored = std::string("a") + c.byte + "z";
    const std::string host = std::string("a") + c.host + "z";
    EXPECT_EQ(host_name(stored, &*page), host) << int{static_cast<unsigned char>(c.byte)};
    EXPECT_EQ(host_name_length(stored, &*page), host.size()) << int{static_cast<unsigned char>(c.byte)};
  }
}

}  // namespace
}  // namespace dezek
