#pragma once
// An XMP packet as a nested dictionary, for the parameter set's "XMP" dictionary entry: one
// member per namespace prefix ("dc", "xmp", "photoshop", ...), inside it one member per property
// path; simple values are texts, bags and sequences lists of texts, language alternatives
// dictionaries of language -> text. A packet that does not parse gives an empty dictionary.
#include <string>

#include "core/params/io_dictionary.h"

namespace vantrel {

TIEDictionary XmpToDictionary(const std::string& packet);

}  // namespace vantrel
