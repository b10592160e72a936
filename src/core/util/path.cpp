/*
 * Builds and splits '/'-separated paths as plain strings, without touching the file system.
 * JoinRelativePath passes each component through JoinPath, so every component gets the same
 * checks, and Reject throws Error for any that fails. The splitting helpers look only at the last
 * '/' of the path and the last '.' of the file name.
 */
#include "core/util/path.h"

#include <algorithm>

#include "core/util/error.h"

namespace vantrel {

static void Reject() { throw Error("Invalid characters in path"); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.find('\0') != std::string_view::npos) Reject();
  // The explicit length 2 keeps the NUL in the search set; a plain literal would end at it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    Reject();
  // Trailing separators are dropped except for a lone root: "a//" + "b" gives "a/b", "/" + "b"
  // gives "/b", and an empty folder gives just the name.
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string JoinRelativePath(std::string_view folder, std::string_view relative) {
  if (relative.empty() || relative.front() == '/') Reject();
  std::string out(folder);
  size_t start = 0;
  // The <= lets the component after the last '/' be handled. Empty components from "//" or a
  // trailing '/' are skipped, so "x" + "a//b/" gives "x/a/b".
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const auto part = relative.substr(start, end - start);
    if (!part.empty()) out = JoinPath(out, part);
    start = end + 1;
  }
  return out;
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // A file at the root keeps "/" as its folder instead of the empty string that means no folder.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string ExtensionOf(std::string_view path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  // dot == 0 gives a leading-dot name such as ".profile" no extension, and BaseNameOf keeps it
  // whole for the same reason.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

std::string BaseNameOf(std::string_view path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  // Only A-Z change, so bytes of non-ASCII UTF-8 text pass through unchanged whatever the
  // signedness of char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  return out;
}

std::string LowerExtensionOf(std::string_view path) { return AsciiLower(ExtensionOf(path)); }

}  // namespace vantrel
