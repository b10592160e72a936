#pragma once
// The main window's commands declared once: object name, caption (its translation key), shortcut,
// toolbar icon, exclusive group and the rule that enables it. The menus, the toolbar buttons and
// the translation of the interface are all built from this table, so a caption or a shortcut is
// written in one place and every command is reached by its id, never by a string.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "app/icons/app_icons.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;

namespace vantrel::app {

// Every command; the order is that of the table in actions.cpp.
enum class Cmd : uint8_t {
  // Menu commands.
  RecentFolders, ExportAllToFolder, SelectScanner, Acquire, PrinterSetup, PrinterPreview, Exit,
  Rotate0, TurnNone, TurnLeft, TurnRight, Crop, ShowChannels, Histogram, GeneralInfo,
  Undo, Redo, CopyEdits, PasteEdits,
  ZoomToFit, FullScreen, ZoomFilter, AlwaysOnTop, Language0, AddLanguage,
  CheckForUpdates, ContactUs, VisitWebsite, About, SetAsWallpaper,
  // Toolbar buttons.
  BtPrevious, BtNext, BtMark, BtMarkAll, BtScroll, BtZoom, BtTurnLeft, BtTurnRight, BtCrop,
  BtAutoEnhance1, BtAutoEnhance2, BtAutoEnhance3,
  Count
};
constexpr int kCmdCount = static_cast<int>(Cmd::Count);

enum class CmdKind : uint8_t { MenuAction, ToolButton };
// When a command is enabled: always, or only while the browsed folder shows photos.
enum class EnabledRule : uint8_t { Always, WithPhotos };
// How a caption is made from its key.
enum class CaptionForm : uint8_t {
  Plain,        // Translate(caption)
  Dots,         // Translate(caption) + "..."
  AutoEnhance,  // pack "Auto-Enhance" + " (" + pack(caption) + ")"
};

struct CommandDef {
  Cmd id;
  CmdKind kind;
  const char* objectName;  // the names the tests and the translation use
  const char* caption;     // English text, the translation key; a button's hint
  const char* shortcut;    // nullptr: none
  int icon;                // a ToolIcon for buttons, -1 for none
  const char* group;       // exclusive group (radio), nullptr: none
  EnabledRule enabled;
  CaptionForm form = CaptionForm::Plain;
  bool checkable = false;
  bool hidden = false;
};

std::span<const CommandDef> CommandTable();
const CommandDef& CommandOf(Cmd id);

// The captions of the zoom filters, index = resampling filter number; only "None" is translated.
std::span<const char* const> ZoomFilterCaptions();

// The menu bar as data: each menu lists object names of its actions; "-" is a separator.
struct MenuDef {
  const char* title;  // translation key
  std::span<const char* const> entries;
};
std::span<const MenuDef> MenuTable();

// The QActions and QToolButtons built from the table.
class Commands {
 public:
  // Builds the menu actions as children of `owner`; those with a shortcut are added to `owner`
  // too, so the shortcut works while the menu bar is hidden (full screen).
  explicit Commands(QWidget* owner);

  QAction* Action(Cmd id) const { return actions_[static_cast<size_t>(id)]; }
  QToolButton* Button(Cmd id) const { return buttons_[static_cast<size_t>(id)]; }
  // The toolbar button of `id`, made on first call as a child of `parent`.
  QToolButton* MakeButton(Cmd id, QWidget* parent);
  QActionGroup* ZoomFilterGroup() const { return zoomFilterGroup_; }

  // The top-level menus of the table in `bar`; the submenus of "Rotate", "Zoom Filter" and
  // "Language" hang under their actions. Returns the menus in table order.
  QList<QMenu*> BuildMenus(QMenuBar* bar);
  QMenu* LanguageMenu() const { return languageMenu_; }

  // Every caption, hint and menu title from its key.
  void Translate();
  // Applies every EnabledRule.
  void UpdateEnabled(bool photos);

 private:
  QWidget* owner_;
  std::array<QAction*, kCmdCount> actions_{};
  std::array<QToolButton*, kCmdCount> buttons_{};
  QActionGroup* zoomFilterGroup_ = nullptr;
  QList<QMenu*> menus_;
  QMenu* rotateMenu_ = nullptr;
  QMenu* zoomFilterMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
};

}  // namespace vantrel::app
