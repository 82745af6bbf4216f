// Writes the contact records of a seed input to standard output, built as the tests build
// them: seed_contacts COUNT BAND MODE EXCH3 gives COUNT contacts W1AA, W1AB, ... numbered
// from 1, each keyed by call and band, on 15 Jun 24 at 14:03:00L with an RST of 599.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/record_builder.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s COUNT BAND MODE EXCH3\n", argv[0]);
    return 2;
  }
  const std::string_view count_text = argv[1];
  int count = 0;
  const auto [end, error] =
      std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
  if (error != std::errc() || end != count_text.data() + count_text.size() || count < 0 ||
      count > 26 * 26) {
    std::fprintf(stderr, "%s: COUNT must be a whole number from 0 to 676, not \"%s\"\n", argv[0],
                 argv[1]);
    return 2;
  }
  using qvlox::testing::Contact;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const Contact contact{
        qvlox::testing::call_of(i), argv[2], argv[3], "15 Jun 24", "14:03:00L", "599", argv[4]};
    bytes += qvlox::testing::contact_bytes(contact, i + 1);
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}
