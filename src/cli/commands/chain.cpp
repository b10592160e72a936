// vantrel-cli chain dump|text FILE.ndeg : shows a stored effects chain.
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/effects/effect_fields.h"
#include "core/effects/effects_list.h"

namespace vantrel::cli {
namespace {

int RunChain(const std::vector<std::string>& arguments, Context& context) {
  // With both option sets empty, any word starting with '-' (other than a lone "-") is refused as
  // an unknown option.
  const Args args(arguments, {}, {});
  args.ExpectPositional(2, 2);
  const std::string& mode = args.Positional()[0];
  if (mode != "dump" && mode != "text") {
    throw UsageError{"unknown mode \"" + mode + "\" (dump or text)"};
  }
  TIEImageEffectsList chain;
  chain.LoadFromFile(args.Positional()[1]);
  if (mode == "text") {
    // One AsString line per record, in chain order, with no header.
    for (int i = 0; i < chain.Count(); ++i) context.out << chain.Items(i).AsString() << "\n";
    return 0;
  }
  // The version printed is the stream version read from the file, not one chosen here.
  context.out << "{\"version\": " << chain.LoadedStreamVersion() << ", \"records\": [";
  for (int i = 0; i < chain.Count(); ++i) {
    context.out << (i ? ",\n  " : "\n  ") << EffectToJson(chain.Items(i));
  }
  // An empty chain closes on the same line, giving {"version": N, "records": []}; otherwise the
  // closing bracket gets its own line.
  context.out << (chain.Count() ? "\n]}\n" : "]}\n");
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND("chain", "chain dump|text FILE.ndeg",
                    "Shows a stored effects chain as JSON (dump) or one text form per record.",
                    "  dump FILE.ndeg  JSON: the stream version and every record with every field\n"
                    "  text FILE.ndeg  one line per record: its text form (operation/enabled/parameters)\n",
                    RunChain);

}  // namespace vantrel::cli
