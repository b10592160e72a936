#pragma once
// Path joining that refuses names which would change what the path points at.
#include <string>
#include <string_view>

namespace vantrel {

// Joins a folder and one name with a single separator. Fails with "Invalid characters in path"
// when the name holds a NUL or a separator (it must stay one entry of that folder), is "." or
// "..", or when the folder holds a NUL.
std::string JoinPath(std::string_view folder, std::string_view name);

// Joins folder and a relative path of several components (separators allowed, ".." and NUL not).
std::string JoinRelativePath(std::string_view folder, std::string_view relative);

// Last component, without folder ("a/b/c.jpg" -> "c.jpg").
std::string FileNameOf(std::string_view path);
// Folder part without the trailing separator ("a/b/c.jpg" -> "a/b"; "c.jpg" -> "").
std::string FolderOf(std::string_view path);
// Extension with its point, as written ("x.Tar.GZ" -> ".GZ"; "x" -> "").
std::string ExtensionOf(std::string_view path);
// Name without folder and extension ("a/b/c.d.jpg" -> "c.d").
std::string BaseNameOf(std::string_view path);
// ASCII lower-case copy (extensions, format names).
std::string AsciiLower(std::string_view s);
// The extension with its point, in ASCII lower case ("a/B.JPG" -> ".jpg"; "x" -> "").
std::string LowerExtensionOf(std::string_view path);

}  // namespace vantrel
