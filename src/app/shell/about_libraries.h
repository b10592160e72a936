#pragma once
// The libraries the program is built on, with their licences, for the About message.
#include <QString>
#include <vector>

namespace vantrel::app {

struct LibraryNotice {
  const char* name;
  const char* licence;  // SPDX expression
};

const std::vector<LibraryNotice>& LibrariesWeShipOn();

// "Built with:" and one "  NAME (LICENCE)" line per library.
QString LibrariesText();

}  // namespace vantrel::app
