#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace dezek {
namespace {

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

struct Converter {
  iconv_t handle;
  explicit Converter(const std::string& from) : handle(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool usable() const { return handle != reinterpret_cast<iconv_t>(-1); }

  // The UTF-8 of one byte; nothing when the byte is undefined, and
  // `incomplete` when it only starts a longer sequence.
  std::optional<std::string> convert(unsigned char byte, bool& incomplete) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in = static_cast<char>(byte);
    char out[16];
    char* in_at = &in;
    char* out_at = out;
    std::size_t in_left = 1, out_left = sizeof out;
    incomplete = false;
    if (iconv(handle, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      incomplete = errno == EINVAL;
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(out_at - out));
  }
};

std::optional<CodePage> convert_code_page(const std::string& number) {
  // Only digits reach iconv: the variable must not be able to pick some
  // other conversion by its name.
  if (number.empty() || number.size() > 5) return std::nullopt;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Converter converter("CP" + number);
  if (!converter.usable()) return std::nullopt;

  bool incomplete = false;
  // The separators, letters and digits must stay what they are, or the
  // names would change shape: EBCDIC pages and the like are refused.
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::optional<std::string> same = converter.convert(static_cast<unsigned char>(c), incomplete);
    if (!same || *same != std::string(1, static_cast<char>(c))) return std::nullopt;
  }
  CodePage page;
  for (int c = 0x80; c <= 0xFF; ++c) {
    std::optional<std::string> utf8 = converter.convert(static_cast<unsigned char>(c), incomplete);
    if (incomplete) return std::nullopt;  // a multi-byte page
    page.high[static_cast<std::size_t>(c - 0x80)] = utf8 && !utf8->empty() ? *utf8 : REPLACEMENT;
  }
  return page;
}

}  // namespace

// Each page is asked of iconv once per process: a program that reads many
// archives (or checks the page before reading one) would otherwise load
// the same conversion again each time.
std::optional<CodePage> load_code_page(const std::string& number) {
  static std::mutex lock;
  static std::map<std::string, std::optional<CodePage>> loaded;
  const std::lock_guard<std::mutex> held(lock);
  const auto found = loaded.find(number);
  if (found != loaded.end()) return found->second;
  // Only so many different names are kept: a caller cannot grow this
  // without bound by asking for pages that do not exist.
  std::optional<CodePage> page = convert_code_page(number);
  if (loaded.size() < 64) loaded.emplace(number, page);
  return page;
}

std::string host_name(const std::string& name, const CodePage* page) {
  if (page == nullptr) return name;
  std::string host;
  host.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      host += c;
    else
      host += page->high[byte - 0x80u];
  }
  return host;
}

std::size_t host_name_length(std::string_view name, const CodePage* page) {
  if (page == nullptr) return name.size();
  std::size_t length = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    length += byte < 0x80 ? 1 : page->high[byte - 0x80u].size();
  }
  return length;
}

}  // namespace dezek
