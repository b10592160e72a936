/*
 * Keeps the list of libraries and their licences as a function-local static, built on the first
 * call, and formats it as one text for the About message.
 */
#include "app/shell/about_libraries.h"

#include "app/i18n/translated_message.h"

namespace vantrel::app {

const std::vector<LibraryNotice>& LibrariesWeShipOn() {
  // The licences under which Debian 12 ships each library.
  static const std::vector<LibraryNotice> kLibraries = {
      {"Qt 6", "LGPL-3.0-only"},
      {"LibRaw", "LGPL-2.1-only OR CDDL-1.0"},
      {"libjpeg-turbo", "IJG AND BSD-3-Clause AND Zlib"},
      {"libpng", "libpng-2.0"},
      {"libtiff", "libtiff"},
      {"giflib", "MIT"},
      {"OpenJPEG", "BSD-2-Clause"},
      {"libjxr", "BSD-2-Clause"},
      {"DCMTK", "BSD-3-Clause"},
      {"lcms2", "MIT"},
      {"exiv2", "GPL-2.0-or-later"},
      {"libwebp", "BSD-3-Clause"},
      {"libheif", "LGPL-3.0-or-later"},
      {"OpenSSL", "Apache-2.0"},
      {"libimagequant", "GPL-3.0-or-later"},
      {"zlib", "Zlib"},
  };
  return kLibraries;
}

QString LibrariesText() {
  QString text = Tr("Built with:");
  for (const LibraryNotice& l : LibrariesWeShipOn())
    text += QStringLiteral("\n  %1 (%2)").arg(QString::fromLatin1(l.name), QString::fromLatin1(l.licence));
  return text;
}

}  // namespace vantrel::app
