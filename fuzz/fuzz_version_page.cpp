// Reads arbitrary bytes as the maker's version and changes pages (split at the first NUL byte)
// and as the digest published beside the update. Each either fails with vantrel::Error or gives
// a well-formed result: an offer's message ends with a line break and lists no empty line; a
// digest is 64 upper-case hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/update/new_version.h"
#include "core/util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t nul = text.find('\0');
  const std::string_view version = text.substr(0, nul);
  const std::string_view changes = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
  try {
    const vantrel::NewVersionOffer offer = vantrel::EvaluateNewVersion(version, changes);
    if (offer.mandatory && !offer.available) std::abort();
    if (offer.available) {
      if (offer.message.size() < 2 || offer.message.compare(offer.message.size() - 2, 2, "\r\n") != 0) std::abort();
      if (offer.message.find("\r\n\r\n") != offer.message.find("\r\n")) std::abort();
    } else if (!offer.message.empty()) {
      std::abort();
    }
  } catch (const vantrel::Error&) {
  }
  try {
    const std::string digest = vantrel::ParsePublishedDigest(text);
    if (digest.size() != 64) std::abort();
    for (char c : digest)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) std::abort();
  } catch (const vantrel::Error&) {
  }
  return 0;
}
