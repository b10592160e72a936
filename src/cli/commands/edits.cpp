// vantrel-cli edits show|set|copy|clear : a photo's stored edits, read and changed from scripts.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <variant>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/file_checks.h"
#include "core/effects/effect_fields.h"
#include "core/effects/effects_list.h"
#include "core/effects/panel_table.h"
#include "core/effects/standard_chain.h"
#include "core/io/image_io.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/json_writer.h"

namespace vantrel::cli {
namespace {

// The standard chain's slots by the names --slots takes (the panels' names where a panel edits
// the slot), in slot order.
constexpr const char* kSlotNames[kStandardSlotCount] = {
    "auto-enhance", "turn",          "light",       "levels", "tint",   "color-balance",
    "replace-color", "color-curve", "sepia",       "lens",   "rotate", "crop"};

std::string SlotNameList() {
  std::string names;
  // Gives "auto-enhance, turn, …, crop" for error messages, with no separator before the first
  // name.
  for (const char* name : kSlotNames) names += std::string(names.empty() ? "" : ", ") + name;
  return names;
}

// "light,levels" or "2,3": the slots, each once, in slot order. Empty for all.
std::vector<int> ParseSlots(const Args& args) {
  std::vector<int> slots;
  const auto text = args.Value("--slots");
  if (!text) return slots;
  std::stringstream list(*text);
  std::string item;
  while (std::getline(list, item, ',')) {
    // An item matches a slot's name or its number as to_string writes it, so "03" matches nothing.
    // An empty item, as in ",light", is refused as an unknown slot.
    int slot = -1;
    for (int i = 0; i < kStandardSlotCount; ++i)
      if (item == kSlotNames[i] || item == std::to_string(i)) slot = i;
    if (slot < 0)
      throw UsageError{"unknown slot \"" + item + "\" for --slots (" + SlotNameList() + ", or 0 to 11)"};
    slots.push_back(slot);
  }
  // "--slots=" has no items to read and ends up here.
  if (slots.empty()) throw UsageError{"--slots needs at least one slot"};
  // Sorting and removing duplicates gives "levels,2,light" the slots {2, 3}.
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

// A photo's keys and the edits stored for it, found as the export finds them (its MD5 key, then
// the image-data index). Reading them records a missing index entry.
struct PhotoOnRecord {
  PhotoKeys keys;
  bool isRaw = false;
  StoredEdits edits;
};

PhotoOnRecord ReadPhotoOnRecord(const EditStore& store, const std::string& photo) {
  RequireRegularFile(photo);
  PhotoOnRecord r;
  // The keys depend only on the file's bytes, so the same bytes under another name find the same
  // edits.
  r.keys = ComputePhotoKeys(OpenPhotoFile(photo)->Bytes());
  r.isRaw = IsRawFile(photo);
  r.edits = ReadPhotoEdits(store, r.keys, r.isRaw);
  return r;
}

std::vector<uint8_t> ChainBytes(const TIEImageEffectsList& chain) {
  BinaryWriter writer;
  chain.SaveToStream(writer);
  return writer.TakeData();
}

void LoadChain(const std::vector<uint8_t>& bytes, TIEImageEffectsList& chain) {
  BinaryReader reader(bytes);
  chain.LoadFromStream(reader, false);
}

// The chain a change starts from: the photo's stored one, or the editor's fresh twelve slots.
// A stored chain of another layout is refused: slots mean nothing in it.
void StartingChain(const PhotoOnRecord& photo, const std::string& name, TIEImageEffectsList& chain) {
  // A photo with no stored chain starts from the standard slots, which AddStandardChain appends.
  if (!photo.edits.chain) {
    AddStandardChain(chain);
    return;
  }
  LoadChain(*photo.edits.chain, chain);
  // The check comes after loading, so every slot-wise change on a foreign layout stops here before
  // anything is stored.
  if (!IsStandardChain(chain))
    throw Error("The stored chain of \"" + name + "\" is not the editor's twelve-slot chain; its slots cannot be changed");
}

// Stores `chain` as the photo's edits under its own key, as the window does: while any slot is
// enabled KEY.ndeg holds it (written atomically), otherwise KEY.ndeg is removed; the index entry
// of its pixels names the key either way, so that edits of another copy are not found for it
// instead. Returns false when the store already held exactly this.
bool StoreChain(const EditStore& store, const PhotoOnRecord& photo, const TIEImageEffectsList& chain) {
  const EditStorePaths paths = store.PathsFor(photo.keys.md5);
  bool changed = false;
  // Whether any slot is enabled decides between writing KEY.ndeg and removing it.
  if (AnyEffectEnabled(&chain)) {
    const std::vector<uint8_t> bytes = ChainBytes(chain);
    const auto stored = store.ReadFileIfExists(paths.chain);
    // The bytes are compared with those already stored, so an identical chain is not rewritten and
    // the photo is reported as unchanged.
    if (!stored || *stored != bytes) {
      // The store folder is made before the first write, since it may not exist yet.
      store.CreateFolder();
      store.WriteFile(paths.chain, bytes);
      changed = true;
    }
  } else if (FileExists(paths.chain)) {
    if (::unlink(paths.chain.c_str()) != 0) throw FileError("Cannot delete the edit store file \"" + paths.chain + "\"");
    changed = true;
  }
  // The entry is also written when nothing changed but the edits were found through the index, so
  // that the image-data key then names this photo's own MD5 key.
  if (changed || photo.edits.viaIndex) store.RecordImageData(photo.keys.imageData, photo.keys.md5);
  return changed;
}

// Runs `change` on every photo; a photo that fails is one line on standard error and the others
// go on. Exit status 1 when any failed.
template <typename Change>
int ForEachPhoto(const std::vector<std::string>& photos, size_t first, const char* verb, Context& context,
                 Change change) {
  int failed = 0;
  for (size_t i = first; i < photos.size(); ++i) {
    try {
      // The lambda's result chooses the line: true prints the verb ("set a.jpg"), false prints
      // "unchanged a.jpg".
      context.out << (change(photos[i]) ? verb : "unchanged") << " " << NameInLine(photos[i]) << "\n";
    } catch (const Error& e) {
      ++failed;
      context.err << "vantrel-cli edits: " << NameInLine(photos[i]) << ": " << OneLine(e.what()) << "\n";
    }
  }
  return failed ? 1 : 0;
}

std::string ChainJson(const TIEImageEffectsList& chain) {
  std::string out = "{\"version\": " + std::to_string(chain.LoadedStreamVersion()) + ", \"records\": [";
  // This is the same form chain dump prints, indented one level deeper so that it nests inside
  // each show object.
  for (int i = 0; i < chain.Count(); ++i) out += (i ? ",\n    " : "\n    ") + EffectToJson(chain.Items(i));
  return out + (chain.Count() ? "\n  ]}" : "]}");
}

int Show(const EditStore& store, const std::vector<std::string>& photos, Context& context) {
  int failed = 0;
  std::string out = "[";
  // The loop starts at 1 because position 0 holds the mode word.
  for (size_t i = 1; i < photos.size(); ++i) {
    std::string item;
    try {
      const PhotoOnRecord photo = ReadPhotoOnRecord(store, photos[i]);
      item = "{\n  \"file\": " + JsonWriter::Quote(photos[i]) + ",\n  \"md5\": " + JsonWriter::Quote(photo.keys.md5) +
             ",\n  \"image_data_key\": " + JsonWriter::Quote(photo.keys.imageData) + ",\n  \"found\": ";
      const bool any = photo.edits.chain || photo.edits.rawParams;
      // "found" is null when neither a chain nor RAW options are stored; otherwise it is "index"
      // when the index supplied them and "md5" when the MD5 key did.
      item += !any ? "null" : photo.edits.viaIndex ? "\"index\"" : "\"md5\"";
      item += ",\n  \"chain\": ";
      if (photo.edits.chain) {
        TIEImageEffectsList chain;
        LoadChain(*photo.edits.chain, chain);
        item += ChainJson(chain);
      } else {
        item += "null";
      }
      item += ",\n  \"raw_params\": ";
      if (photo.edits.rawParams) {
        TIOParams params;
        params.LoadFromStream(*photo.edits.rawParams, true);
        std::string json = TIOParamsToJson(params);
        while (!json.empty() && json.back() == '\n') json.pop_back();
        item += json;
      } else {
        item += "null";
      }
      item += "\n}";
    } catch (const Error& e) {
      ++failed;
      context.err << "vantrel-cli edits: " << NameInLine(photos[i]) << ": " << OneLine(e.what()) << "\n";
      // A photo that fails adds no item to the array; its error goes to standard error and the
      // other photos still print.
      continue;
    }
    // Every item but the first is preceded by a comma. A size above 1 means the "[" already has an
    // item after it.
    out += (out.size() > 1 ? ",\n" : "\n") + item;
  }
  // With no items the output is "[]" on one line.
  context.out << out << (out.size() > 1 ? "\n]\n" : "]\n");
  return failed ? 1 : 0;
}

int Copy(const EditStore& store, const Args& args, Context& context) {
  const auto from = args.Value("--from");
  if (!from) throw UsageError{"edits copy needs --from PHOTO"};
  const std::vector<int> slots = ParseSlots(args);
  const std::vector<std::string>& photos = args.Positional();
  if (photos.size() < 2) throw UsageError{"edits copy needs at least one FILE"};
  // The source is read before any photo is touched: without edits there is nothing to copy.
  const PhotoOnRecord source = ReadPhotoOnRecord(store, *from);
  // RAW options alone are not copied; a source with only those is refused.
  if (!source.edits.chain) throw Error("\"" + *from + "\" has no stored edits");
  TIEImageEffectsList sourceChain;
  LoadChain(*source.edits.chain, sourceChain);
  // A whole-chain copy takes any layout, but copying single slots needs the twelve-slot chain in
  // the source.
  if (!slots.empty() && !IsStandardChain(sourceChain))
    throw Error("The stored chain of \"" + *from + "\" is not the editor's twelve-slot chain; its slots cannot be copied");
  return ForEachPhoto(photos, 1, "copied", context, [&](const std::string& name) {
    const PhotoOnRecord photo = ReadPhotoOnRecord(store, name);
    if (slots.empty()) {
      // The whole chain, as the window's Paste Edits stores it.
      TIEImageEffectsList chain;
      // Each photo loads the source bytes afresh, so no photo's store call sees a chain changed by
      // another.
      LoadChain(*source.edits.chain, chain);
      return StoreChain(store, photo, chain);
    }
    TIEImageEffectsList chain;
    StartingChain(photo, name, chain);
    // Each chosen slot's record replaces the target's record at the same index; the target's other
    // slots stay as they were.
    for (const int slot : slots) chain.SetItem(slot, sourceChain.Items(slot));
    return StoreChain(store, photo, chain);
  });
}

int Clear(const EditStore& store, const Args& args, Context& context) {
  const std::vector<int> slots = ParseSlots(args);
  const std::vector<std::string>& photos = args.Positional();
  if (photos.size() < 2) throw UsageError{"edits clear needs at least one FILE"};
  return ForEachPhoto(photos, 1, "cleared", context, [&](const std::string& name) {
    const PhotoOnRecord photo = ReadPhotoOnRecord(store, name);
    // Nothing needs clearing when no chain is stored, and RAW options count only for a whole
    // clear. An entry found via the index is still recorded under this photo's key, as StoreChain
    // would do.
    if (!photo.edits.chain && !(slots.empty() && photo.edits.rawParams)) {
      if (photo.edits.viaIndex) store.RecordImageData(photo.keys.imageData, photo.keys.md5);
      return false;
    }
    TIEImageEffectsList chain;
    if (slots.empty()) {
      AddStandardChain(chain);  // all slots off: the chain file goes
    } else {
      StartingChain(photo, name, chain);
      TIEImageEffectsList fresh;
      AddStandardChain(fresh);
      // A cleared slot receives the default record of a fresh standard chain, which is off.
      for (const int slot : slots) chain.SetItem(slot, fresh.Items(slot));
    }
    bool changed = StoreChain(store, photo, chain);
    // The RAW options file goes only in a whole clear; a slot-wise clear keeps it.
    if (slots.empty()) {
      const std::string raw = store.PathsFor(photo.keys.md5).rawParams;
      if (FileExists(raw)) {
        if (::unlink(raw.c_str()) != 0) throw FileError("Cannot delete the edit store file \"" + raw + "\"");
        changed = true;
      }
    }
    return changed;
  });
}

// ---- edits set ----

bool SameMember(const PanelField& control, const EffectFieldRef& stored) {
  return std::visit(
      [&](auto member) -> bool {
        using Member = decltype(member);
        // A control with no field (monostate) matches nothing. Otherwise both the variant
        // alternative and its value must be equal.
        if constexpr (std::is_same_v<Member, std::monostate>) {
          return false;
        } else {
          const Member* other = std::get_if<Member>(&stored);
          return other && *other == member;
        }
      },
      control);
}

struct FieldChange {
  const PanelDecl* panel;
  const PanelControlDecl* control;
  double value;
};

// A number as a script writes it: an integer, or for the gamma and the angle a decimal with '.'.
std::optional<double> StrictNumber(const std::string& text, bool decimal) {
  if (text.empty()) return std::nullopt;
  if (decimal) {
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must parse: "2.2" passes, while "2,2" and "1.5x" fail on the end test, and
    // "inf" or "nan" fail on isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  }
  long long v = 0;
  // In whole-number mode, "1.5" stops at the '.' and is refused; a leading '-' is accepted.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<double>(v);
}

// "FIELD=VALUE": a field a panel of the editor edits, under the name `chain dump` gives it, and a
// value its control accepts (within the slider's range). Throws UsageError naming the field.
FieldChange ParseFieldChange(const std::string& assignment) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError{"bad assignment \"" + assignment + "\" (FIELD=VALUE)"};
  const std::string name = assignment.substr(0, eq), text = assignment.substr(eq + 1);
  const EffectField* field = nullptr;
  // The loop does not stop at a match, so the last field with that name wins.
  for (const EffectField& f : EffectFields())
    if (name == f.name) field = &f;
  if (field)
    for (const PanelDecl& panel : AdjustmentPanels()) {
      if (panel.slot < 0) continue;  // the RAW options are not the chain's
      for (const PanelControlDecl& control : panel.controls) {
        if (!HasField(control) || !SameMember(control.field, field->member)) continue;
        const bool decimal = control.kind == PanelControlKind::GammaBox || control.kind == PanelControlKind::AngleBox;
        std::optional<double> value;
        // A checkbox takes true/false as words, and also 1 or 0 through the number path.
        if (control.kind == PanelControlKind::CheckBox && (text == "true" || text == "false"))
          value = text == "true" ? 1 : 0;
        else
          value = StrictNumber(text, decimal);
        // The slider's stored range is divided by its scale: a min of -1000, a max of 1000 and a
        // scale of 10 give -100 to 100.
        double low = static_cast<double>(control.min) / control.scale, high = static_cast<double>(control.max) / control.scale;
        if (control.kind == PanelControlKind::LevelsBox) low = 0, high = 255;
        if (control.kind == PanelControlKind::DropDown) low = 0, high = static_cast<double>(control.items.size()) - 1;
        if (control.kind == PanelControlKind::CheckBox) low = 0, high = 1;
        const bool bounded = control.kind != PanelControlKind::ReadOnlyBox;
        if (!bounded) low = 0, high = 1e9;  // the crop margins: pixels of the photo
        if (!value || *value < low || *value > high) {
          std::ostringstream range;
          range << low << " to " << high;
          throw UsageError{"bad value \"" + text + "\" for " + name + " (" + (decimal ? "a number " : "a whole number ") +
                           "from " + range.str() + ")"};
        }
        // The first panel control that edits the field decides both the slot and the allowed
        // range.
        return {&panel, &control, *value};
      }
    }
  // This is also reached when the field exists but no chain panel has a control for it.
  throw UsageError{"unknown field \"" + name + "\" (a field of the editor's panels, as chain dump names it)"};
}

int Set(const EditStore& store, const Args& args, Context& context) {
  // The assignments come first among the positional arguments, the photos after them.
  const std::vector<std::string>& positional = args.Positional();
  std::vector<FieldChange> changes;
  size_t first = 1;
  // A word containing '=' is an assignment unless a file with that name exists; the first word
  // that is not an assignment begins the photos.
  while (first < positional.size() && positional[first].find('=') != std::string::npos &&
         !FileExists(positional[first]))
    changes.push_back(ParseFieldChange(positional[first++]));
  if (changes.empty()) throw UsageError{"edits set needs FIELD=VALUE before the photos"};
  if (first >= positional.size()) throw UsageError{"edits set needs at least one FILE"};
  return ForEachPhoto(positional, first, "set", context, [&](const std::string& name) {
    const PhotoOnRecord photo = ReadPhotoOnRecord(store, name);
    TIEImageEffectsList chain;
    StartingChain(photo, name, chain);
    for (const FieldChange& c : changes) {
      TIEImageEffect& record = chain.Items(c.panel->slot);
      WriteControlValue(*c.panel, *c.control, record, c.value);
      // Setting a field also switches its slot on, so the change is stored and takes effect.
      record.Enabled = true;
    }
    return StoreChain(store, photo, chain);
  });
}

int RunEdits(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--store", "--from", "--slots"}, {});
  // The mode word alone passes this check; the file count is tested below.
  args.ExpectPositional(1, -1);
  const std::string& mode = args.Positional()[0];
  if (mode != "show" && mode != "set" && mode != "copy" && mode != "clear")
    throw UsageError{"unknown mode \"" + mode + "\" (show, set, copy or clear)"};
  // Options that belong to another mode are refused before any store is chosen or photo read.
  if (mode != "copy" && args.Has("--from")) throw UsageError{"--from belongs to edits copy"};
  if ((mode == "show" || mode == "set") && args.Has("--slots"))
    throw UsageError{"--slots belongs to edits copy and edits clear"};
  // A missing FILE is reported before the edit store is opened.
  if (args.Positional().size() < 2) throw UsageError{"edits " + mode + " needs at least one FILE"};
  const EditStore store = ChooseEditStore(args);
  if (mode == "show") return Show(store, args.Positional(), context);
  if (mode == "set") return Set(store, args, context);
  if (mode == "copy") return Copy(store, args, context);
  return Clear(store, args, context);
}

}  // namespace

VANTREL_CLI_COMMAND(
    "edits", "edits show|set|copy|clear [--store DIR] [FIELD=VALUE...] [--from PHOTO] [--slots LIST] FILE...",
    "Shows, sets, copies and clears photos' stored edits (found as export finds them).",
    "  show FILE...              JSON: per photo its keys, where its edits were found (\"md5\",\n"
    "                            \"index\" or null), its chain as chain dump prints it and its\n"
    "                            stored RAW options (or null)\n"
    "  set FIELD=VALUE... FILE...  changes fields of the editor's chain (names as chain dump\n"
    "                            gives them: BrightnessContrastExposure_Exposure=25) and switches\n"
    "                            their slots on; values as the panels take them, within the\n"
    "                            sliders' ranges\n"
    "  copy --from PHOTO FILE... stores PHOTO's chain for each FILE, as Paste Edits does; with\n"
    "                            --slots only those slots, the FILE's other slots kept\n"
    "  clear FILE...             removes each FILE's stored edits (chain and RAW options); with\n"
    "                            --slots only those slots go back to their defaults\n"
    "  --slots LIST              slots by name or number, comma separated: auto-enhance, turn,\n"
    "                            light, levels, tint, color-balance, replace-color, color-curve,\n"
    "                            sepia, lens, rotate, crop (0 to 11)\n"
    "  --store DIR               the edit store (default: the desktop program's)\n",
    RunEdits);

}  // namespace vantrel::cli
