#pragma once
// Checks the single-file commands share, made before any work: an OUTPUT that is the INPUT is
// refused (writing it would replace the photo with the result), a target size no reader would
// accept is refused, and what the decoder had to work around is told.
#include <string>

#include "cli/command.h"
#include "core/params/io_params.h"
#include "core/store/edit_store.h"

namespace vantrel::cli {

class Args;

// Throws vantrel::Error when `output` names the file `input` names (the same path, "./p.jpg",
// "a/../p.jpg", a hard or a symbolic link): ""OUTPUT" is the input file itself and is never
// overwritten".
void RefuseOutputThatIsInput(const std::string& input, const std::string& output);

// Throws ArgumentError for a --size side above 65,535 or above 2^29 pixels in all.
void RefuseTargetSizeBeyondLimits(int width, int height);

// One line on standard error when the decoder found `input` damaged.
void ReportLoadWarning(Context& context, const char* command, const std::string& input,
                       const TIOParams& params);

// The edit store of --store DIR, else the default one. A named folder must be a readable folder
// (ArgumentError otherwise: treating every photo as unedited because of a typing error would look
// like success); the default folder may be missing (no photo was ever edited), not unusable.
EditStore ChooseEditStore(const Args& args);

}  // namespace vantrel::cli
