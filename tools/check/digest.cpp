#include "digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace rc::check {
namespace {

// How much of a file is read at a time, in bytes.
constexpr size_t kReadChunk = 1 << 20;

// A digest under way: OpenSSL's context, freed however the hashing ends.
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Context started() {
  Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
  return context;
}

// The finished digest as hex, or empty when hashing failed.
std::string finished(const Context& context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr int kNibble = 4, kLowNibble = 0xf;  // a byte as two hex digits
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> kNibble];
    hex += kHex[digest[i] & kLowNibble];
  }
  return hex;
}

}  // namespace

std::string file_digest(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status{};
  Context context = started();
  if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || !context) {
    if (file >= 0) close(file);
    return "";
  }
  std::vector<char> buffer(kReadChunk);
  ssize_t got;
  bool hashed = true;
  while ((got = read(file, buffer.data(), buffer.size())) > 0) {
    hashed = hashed && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) == 1;
  }
  close(file);
  return got == 0 && hashed ? finished(context) : "";
}

std::string text_digest(const std::string& text) {
  const Context context = started();
  if (!context || EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1) return "";
  return finished(context);
}

}  // namespace rc::check
