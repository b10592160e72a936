#pragma once
// Program name and version as shown in titles and --version.
namespace vantrel {
inline constexpr const char* kApplicationTitle = "Vantrel";
inline constexpr const char* kVersion = VANTREL_VERSION;  // "1.0", from the build
}  // namespace vantrel
