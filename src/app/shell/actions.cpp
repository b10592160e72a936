/*
 * Describes every command in one constexpr table whose rows follow the order of Cmd, and builds
 * the Qt objects from it. The constructor makes the menu actions and their action groups,
 * MakeButton makes a tool button on first request, BuildMenus lays the actions into the menu bar
 * from the menu tables and hangs the submenus, Translate sets the shown texts, Connect binds each
 * row to a CommandHandlers member, and UpdateEnabled follows whether there are photos. Actions and
 * buttons sit in arrays indexed by Cmd, so the compile-time order checks hold every lookup
 * together. Connect runs once over the table, so a button made after it stays unconnected.
 */
#include "app/shell/actions.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "app/i18n/translated_message.h"
#include "core/i18n/pack_messages.h"

namespace vantrel::app {
namespace {

using K = CmdKind;
using E = EnabledRule;
using F = CaptionForm;
using CH = CommandHandlers;
// An icon field below zero means no icon; MakeButton checks for d.icon >= 0.
constexpr int kNoIcon = -1;
// Turns a ToolIcon into the table's int icon field at compile time.
constexpr int I(ToolIcon icon) { return static_cast<int>(icon); }

// Table order = Cmd order (checked below).
constexpr CommandDef kCommands[] = {
    {Cmd::RecentFolders, K::MenuAction, "ActionRecentFolders", "Recent Folders", nullptr, kNoIcon, nullptr, E::Always, nullptr},
    {Cmd::ExportAllToFolder, K::MenuAction, "ActionExportAllToFolder", "Export Marked Photos", "Ctrl+Alt+E", kNoIcon, nullptr, E::WithPhotos, &CH::ExportMarked, F::Dots},
    {Cmd::SelectScanner, K::MenuAction, "ActionSelectScanner", "Select Scanner", nullptr, kNoIcon, nullptr, E::Always, nullptr, F::Dots, false, true},
    {Cmd::Acquire, K::MenuAction, "ActionAcquire", "Acquire", nullptr, kNoIcon, nullptr, E::Always, nullptr, F::Dots, false, true},
    {Cmd::PrinterSetup, K::MenuAction, "ActionPrinterSetup", "Printer Setup", nullptr, kNoIcon, nullptr, E::Always, &CH::SetUpPrinter, F::Dots},
    {Cmd::PrinterPreview, K::MenuAction, "ActionPrinterPreview", "Printer Preview", nullptr, kNoIcon, nullptr, E::Always, &CH::PreviewPrint, F::Dots},
    {Cmd::Exit, K::MenuAction, "ActionExit", "Exit", "Alt+F4", kNoIcon, nullptr, E::Always, &CH::Exit},
    {Cmd::Rotate0, K::MenuAction, "ActionRotate0", "Rotate", nullptr, kNoIcon, nullptr, E::WithPhotos, nullptr},
    {Cmd::TurnNone, K::MenuAction, "ActionTurnNone", "None", nullptr, kNoIcon, "turn", E::Always, &CH::TurnNone, F::Plain, true},
    {Cmd::TurnLeft, K::MenuAction, "ActionTurnLeft", "Rotate Left", nullptr, kNoIcon, "turn", E::Always, &CH::TurnLeft, F::Plain, true},
    {Cmd::TurnRight, K::MenuAction, "ActionTurnRight", "Rotate Right", nullptr, kNoIcon, "turn", E::Always, &CH::TurnRight, F::Plain, true},
    {Cmd::Crop, K::MenuAction, "ActionCrop", "Crop", nullptr, kNoIcon, nullptr, E::WithPhotos, &CH::CropFromMenu, F::Dots},
    {Cmd::ShowChannels, K::MenuAction, "ActionShowChannels", "Show Channels", nullptr, kNoIcon, nullptr, E::WithPhotos, &CH::ShowChannels, F::Dots},
    {Cmd::Histogram, K::MenuAction, "ActionHistogram", "Show Histogram", nullptr, kNoIcon, nullptr, E::WithPhotos, &CH::ShowHistogram, F::Dots},
    {Cmd::GeneralInfo, K::MenuAction, "ActionGeneralEXIFIPTCInfo", "General/EXIF/IPTC Info", nullptr, kNoIcon, nullptr, E::WithPhotos, &CH::ShowImageInfo},
    {Cmd::Undo, K::MenuAction, "ActionUndo", "Undo", "Ctrl+Z", kNoIcon, nullptr, E::WithPhotos, &CH::Undo},
    {Cmd::Redo, K::MenuAction, "ActionRedo", "Redo", "Ctrl+Shift+Z", kNoIcon, nullptr, E::WithPhotos, &CH::Redo},
    {Cmd::CopyEdits, K::MenuAction, "ActionCopyEdits", "Copy Edits", "Ctrl+Shift+C", kNoIcon, nullptr, E::WithPhotos, &CH::CopyEdits},
    {Cmd::PasteEdits, K::MenuAction, "ActionPasteEdits", "Paste Edits", "Ctrl+Shift+V", kNoIcon, nullptr, E::WithPhotos, &CH::PasteEdits},
    {Cmd::ZoomToFit, K::MenuAction, "ActionZoomToFit", "Zoom to Fit", "Ctrl+F", kNoIcon, nullptr, E::Always, &CH::ZoomToFit},
    {Cmd::FullScreen, K::MenuAction, "ActionFullScreen", "Full Screen", "F11", kNoIcon, nullptr, E::Always, &CH::ToggleFullScreen},
    {Cmd::ZoomFilter, K::MenuAction, "ActionZoomFilter", "Zoom Filter", nullptr, kNoIcon, nullptr, E::Always, nullptr},
    {Cmd::AlwaysOnTop, K::MenuAction, "ActionAlwaysOnTop", "Always on Top", nullptr, kNoIcon, nullptr, E::Always, &CH::ToggleStayOnTop, F::Plain, true},
    {Cmd::Language0, K::MenuAction, "ActionLanguage0", "Language", nullptr, kNoIcon, nullptr, E::Always, nullptr},
    {Cmd::AddLanguage, K::MenuAction, "ActionAddLanguage", "Add Language...", nullptr, kNoIcon, nullptr, E::Always, &CH::ExplainAddingALanguage},
    {Cmd::CheckForUpdates, K::MenuAction, "ActionCheckForUpdates", "Check Updates", nullptr, kNoIcon, nullptr, E::Always, &CH::CheckForUpdates},
    {Cmd::ContactUs, K::MenuAction, "ActionContactUs", "Contact Us", nullptr, kNoIcon, nullptr, E::Always, &CH::ContactUs},
    {Cmd::VisitWebsite, K::MenuAction, "ActionVisitWebsite", "Visit Website", nullptr, kNoIcon, nullptr, E::Always, &CH::VisitWebsite},
    {Cmd::About, K::MenuAction, "ActionAbout", "About...", nullptr, kNoIcon, nullptr, E::Always, &CH::ShowAbout},
    {Cmd::SetAsWallpaper, K::MenuAction, "ActionSetAsWallpaper", "Set As Wallpaper", nullptr, kNoIcon, nullptr, E::Always, nullptr},
    {Cmd::BtPrevious, K::ToolButton, "btPrevious_", "Previous Image", nullptr, I(ToolIcon::Previous), nullptr, E::WithPhotos, &CH::PreviousPhoto},
    {Cmd::BtNext, K::ToolButton, "btNext_", "Next Image", nullptr, I(ToolIcon::Next), nullptr, E::WithPhotos, &CH::NextPhoto},
    {Cmd::BtMark, K::ToolButton, "SpeedButton5_", "Mark/Unmark [Space]", nullptr, I(ToolIcon::Mark), nullptr, E::WithPhotos, &CH::MarkButton, F::Plain, true},
    {Cmd::BtMarkAll, K::ToolButton, "SpeedButton6_", "Mark/Unmark All", nullptr, I(ToolIcon::MarkAll), nullptr, E::WithPhotos, &CH::MarkAll, F::Plain, true},
    {Cmd::BtScroll, K::ToolButton, "SpeedButton4_", "Scroll", nullptr, I(ToolIcon::Scroll), "tools", E::WithPhotos, &CH::ChooseScrollTool, F::Plain, true},
    {Cmd::BtZoom, K::ToolButton, "SpeedButton3_", "Zoom", nullptr, I(ToolIcon::Zoom), "tools", E::WithPhotos, &CH::ChooseZoomTool, F::Plain, true},
    {Cmd::BtTurnLeft, K::ToolButton, "btTurnLeft", "Rotate Left", nullptr, I(ToolIcon::TurnLeft), nullptr, E::WithPhotos, &CH::TurnLeftButton, F::Plain, true},
    {Cmd::BtTurnRight, K::ToolButton, "btTurnRight", "Rotate Right", nullptr, I(ToolIcon::TurnRight), nullptr, E::WithPhotos, &CH::TurnRightButton, F::Plain, true},
    {Cmd::BtCrop, K::ToolButton, "btCrop", "Crop", nullptr, I(ToolIcon::Crop), "tools", E::WithPhotos, &CH::CropButton, F::Dots, true},
    {Cmd::BtAutoEnhance1, K::ToolButton, "btAutoEnhance1", "General", nullptr, I(ToolIcon::AutoEnhance1), nullptr, E::Always, &CH::AutoEnhanceGeneral, F::AutoEnhance, true},
    {Cmd::BtAutoEnhance2, K::ToolButton, "btAutoEnhance2", "Tone Mapping", nullptr, I(ToolIcon::AutoEnhance2), nullptr, E::Always, &CH::AutoEnhanceToneMapping, F::AutoEnhance, true},
    {Cmd::BtAutoEnhance3, K::ToolButton, "btAutoEnhance3", "White Balance", nullptr, I(ToolIcon::AutoEnhance3), nullptr, E::Always, &CH::AutoEnhanceWhiteBalance, F::AutoEnhance, true},
};
// One row for each Cmd value; with TableInOrder, this lets CommandOf and the arrays index by the
// enum value.
static_assert(std::size(kCommands) == kCmdCount);

// Runs at compile time, so a row out of place, such as two swapped rows, stops the build.
constexpr bool TableInOrder() {
  for (int i = 0; i < kCmdCount; ++i)
    if (static_cast<int>(kCommands[i].id) != i) return false;
  return true;
}
static_assert(TableInOrder(), "the command table must follow the order of Cmd");

// The position is the filter number: the constructor stores each action's index as its data and
// names the action after it.
constexpr const char* kZoomFilters[19] = {
    "None", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos 3", "Mitchell",
    "Nearest Neighbor", "Linear", "Fast Linear", "Bilinear", "Bicubic", "Project BW",
    "Project WB", "Nearest Neighbor (WIC)", "Bicubic (WIC)", "Bilinear (WIC)", "Fant (WIC)",
    "High Quality Bicubic (WIC)"};

// "-" marks a separator; every other entry is an action's object name, looked up in BuildMenus.
constexpr const char* kFileMenu[] = {"ActionRecentFolders", "-", "ActionExportAllToFolder", "-", "ActionSelectScanner", "ActionAcquire", "-",
                                     "ActionPrinterSetup", "ActionPrinterPreview", "-", "ActionExit"};
constexpr const char* kEditMenu[] = {"ActionUndo", "ActionRedo", "-", "ActionCopyEdits", "ActionPasteEdits"};
constexpr const char* kImageMenu[] = {"ActionRotate0", "ActionCrop", "-", "ActionShowChannels", "ActionHistogram",
                                      "-", "ActionGeneralEXIFIPTCInfo"};
constexpr const char* kViewMenu[] = {"ActionZoomToFit", "ActionFullScreen", "-", "ActionZoomFilter", "-",
                                     "ActionAlwaysOnTop", "-", "ActionLanguage0"};
// Two separators in a row are kept on purpose (the look of one line; see BuildMenus).
constexpr const char* kHelpMenu[] = {"-", "ActionCheckForUpdates", "-", "ActionContactUs", "ActionVisitWebsite",
                                     "-", "-", "ActionAbout"};
// Translate retitles the menus by position, in this same order.
const MenuDef kMenus[] = {
    {"File", kFileMenu}, {"Edit", kEditMenu}, {"Image", kImageMenu}, {"View", kViewMenu}, {"Help", kHelpMenu},
};

// The submenus hanging under an action of the table.
constexpr const char* kRotateMenu[] = {"ActionTurnNone", "ActionTurnLeft", "ActionTurnRight"};

// Dots adds an ellipsis after translation. AutoEnhance builds "X (Y)" from the pack's texts for
// "Auto-Enhance" and for the caption. Plain is the translated caption alone.
QString CaptionText(const CommandDef& d) {
  auto pack = [](const char* key) { return QString::fromStdString(PackMessage(key)); };
  switch (d.form) {
    case CaptionForm::Dots:
      return Tr(d.caption) + QStringLiteral("...");
    case CaptionForm::AutoEnhance:
      return pack("Auto-Enhance") + QStringLiteral(" (") + pack(d.caption) + QLatin1Char(')');
    case CaptionForm::Plain:
      break;
  }
  return Tr(d.caption);
}

}  // namespace

std::span<const CommandDef> CommandTable() { return kCommands; }
// Indexes directly, so the id must be one of the table's Cmd values.
const CommandDef& CommandOf(Cmd id) { return kCommands[static_cast<size_t>(id)]; }
std::span<const char* const> ZoomFilterCaptions() { return kZoomFilters; }
std::span<const MenuDef> MenuTable() { return kMenus; }

Commands::Commands(QWidget* owner) : owner_(owner) {
  QHash<QString, QActionGroup*> groups;
  for (const CommandDef& d : kCommands) {
    if (d.kind != CmdKind::MenuAction) continue;
    // The caption starts untranslated; Translate sets the shown text.
    auto* a = new QAction(QString::fromLatin1(d.caption), owner);
    a->setObjectName(QString::fromLatin1(d.objectName));
    a->setCheckable(d.checkable);
    a->setVisible(!d.hidden);
    if (d.shortcut) {
      a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
      // With ApplicationShortcut the key works whichever window of the program is active.
      a->setShortcutContext(Qt::ApplicationShortcut);
      // A shortcut only fires through a visible widget that holds its action; the menu bar is
      // hidden in full screen, the window itself never is.
      owner->addAction(a);
    }
    if (d.group) {
      // A reference into the hash: the first action with a group name creates the group and later
      // ones join it. A QActionGroup is exclusive by default, so only one of the three turn
      // actions is checked at a time.
      QActionGroup*& g = groups[QString::fromLatin1(d.group)];
      if (!g) g = new QActionGroup(owner);
      g->addAction(a);
    }
    // Only menu actions are stored here; tool-button rows leave their slots untouched.
    actions_[static_cast<size_t>(d.id)] = a;
  }
  // Ctrl+Y redoes as well.
  Action(Cmd::Redo)->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
  // None is the starting turn choice, so the exclusive group always shows one checked.
  Action(Cmd::TurnNone)->setChecked(true);

  zoomFilterGroup_ = new QActionGroup(owner);
  // The same 19 filters as kZoomFilters; the index doubles as the filter number in data().
  for (int i = 0; i < 19; ++i) {
    auto* a = new QAction(QString::fromLatin1(kZoomFilters[i]), owner);
    // Index 0 is named ActionZoomFilter_None and the others by number, so Lanczos 3 at index 5
    // becomes ActionZoomFilter_5.
    a->setObjectName(i == 0 ? QStringLiteral("ActionZoomFilter_None") : QStringLiteral("ActionZoomFilter_%1").arg(i));
    a->setCheckable(true);
    a->setData(i);
    zoomFilterGroup_->addAction(a);
  }
}

QToolButton* Commands::MakeButton(Cmd id, QWidget* parent) {
  // A reference into buttons_, so a repeat call returns the first button and ignores the new
  // parent.
  QToolButton*& b = buttons_[static_cast<size_t>(id)];
  if (b) return b;
  const CommandDef& d = CommandOf(id);
  b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(d.objectName));
  // AutoEnhance buttons get their tooltip only from Translate, since their caption alone is not
  // the full text.
  b->setToolTip(d.form == CaptionForm::AutoEnhance ? QString() : QString::fromLatin1(d.caption));
  if (d.icon >= 0) b->setIcon(ToolbarIcon(static_cast<ToolIcon>(d.icon)));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  b->setCheckable(d.checkable);
  b->setFixedSize(32, 32);
  return b;
}

QList<QMenu*> Commands::BuildMenus(QMenuBar* bar) {
  QHash<QString, QAction*> byName;
  // Indexed by object name, which is what the menu tables list.
  for (QAction* a : actions_)
    if (a) byName.insert(a->objectName(), a);
  for (const MenuDef& m : kMenus) {
    QMenu* menu = bar->addMenu(QString::fromLatin1(m.title));
    for (const char* e : m.entries) {
      // Only the first character is tested, so any entry starting with '-' becomes a separator.
      if (e[0] == '-')
        menu->addSeparator();
      else
        menu->addAction(byName.value(QString::fromLatin1(e)));
    }
    // Qt folds repeated separators; the look stays that of one line.
    menu->setSeparatorsCollapsible(false);
    menus_ << menu;
  }
  // The submenus are children of owner_ and hang from their table actions, so they open from those
  // entries.
  rotateMenu_ = new QMenu(QStringLiteral("Rotate"), owner_);
  for (const char* e : kRotateMenu) rotateMenu_->addAction(byName.value(QString::fromLatin1(e)));
  Action(Cmd::Rotate0)->setMenu(rotateMenu_);
  zoomFilterMenu_ = new QMenu(QStringLiteral("Zoom Filter"), owner_);
  for (QAction* a : zoomFilterGroup_->actions()) zoomFilterMenu_->addAction(a);
  Action(Cmd::ZoomFilter)->setMenu(zoomFilterMenu_);
  languageMenu_ = new QMenu(QStringLiteral("Language"), owner_);
  Action(Cmd::Language0)->setMenu(languageMenu_);
  return menus_;
}

void Commands::Translate() {
  // menus_ was appended once per kMenus entry, so index i matches; before BuildMenus the loop does
  // nothing.
  for (int i = 0; i < menus_.size(); ++i) menus_[i]->setTitle(Tr(kMenus[i].title));
  for (const CommandDef& d : kCommands) {
    if (d.kind == CmdKind::MenuAction) {
      // Menu actions get their text and tool buttons their tooltip, both from CaptionText.
      Action(d.id)->setText(CaptionText(d));
    } else if (QToolButton* b = Button(d.id)) {
      b->setToolTip(CaptionText(d));
    }
  }
  // Of the zoom filters only "None" is translated.
  zoomFilterGroup_->actions().value(0)->setText(Tr("None"));
  // These null checks let Translate run before BuildMenus.
  if (rotateMenu_) rotateMenu_->setTitle(Tr("Rotate"));
  if (zoomFilterMenu_) zoomFilterMenu_->setTitle(Tr("Zoom Filter"));
  if (languageMenu_) languageMenu_->setTitle(Tr("Language"));
}

void Commands::Connect(CommandHandlers& handlers) {
  for (const CommandDef& d : kCommands) {
    if (!d.handler) continue;
    const CommandHandler handler = d.handler;
    // Calls the member on the handlers object passed in, which is captured by reference and must
    // outlive the connections.
    auto run = [&handlers, handler] { (handlers.*handler)(); };
    // With owner_ as the context object, the connection ends when the owner is destroyed.
    if (d.kind == CmdKind::MenuAction)
      QObject::connect(Action(d.id), &QAction::triggered, owner_, run);
    else if (QToolButton* b = Button(d.id))
      QObject::connect(b, &QToolButton::clicked, owner_, run);
  }
}

void Commands::UpdateEnabled(bool photos) {
  for (const CommandDef& d : kCommands) {
    // Rows marked Always keep whatever state they have.
    if (d.enabled != EnabledRule::WithPhotos) continue;
    if (QAction* a = Action(d.id)) a->setEnabled(photos);
    if (QToolButton* b = Button(d.id)) b->setEnabled(photos);
  }
  // The Rotate submenu follows the photos too, even though its own turn actions are marked Always.
  if (rotateMenu_) rotateMenu_->setEnabled(photos);
}

}  // namespace vantrel::app
