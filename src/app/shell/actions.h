#pragma once
// The main window's commands declared once: object name, caption (its translation key), shortcut,
// toolbar icon, exclusive group, the rule that enables it and what it does (its handler). The
// menus, the toolbar buttons, their wiring and the translation of the interface are all built
// from this table, so a caption, a shortcut or a handler is written in one place and every
// command is reached by its id, never by a string.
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

// What the commands do, answered by the window that composes the program's parts. One function
// per command of the table (a menu command and its toolbar button may share one).
class CommandHandlers {
 public:
  virtual ~CommandHandlers() = default;
  virtual void ExportMarked() = 0;
  virtual void SetUpPrinter() = 0;
  virtual void PreviewPrint() = 0;
  virtual void Exit() = 0;
  virtual void TurnNone() = 0;
  virtual void TurnLeft() = 0;
  virtual void TurnRight() = 0;
  virtual void TurnLeftButton() = 0;
  virtual void TurnRightButton() = 0;
  virtual void CropFromMenu() = 0;
  virtual void CropButton() = 0;
  virtual void ShowChannels() = 0;
  virtual void ShowHistogram() = 0;
  virtual void ShowImageInfo() = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void CopyEdits() = 0;
  virtual void PasteEdits() = 0;
  virtual void ZoomToFit() = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void ToggleStayOnTop() = 0;
  virtual void ExplainAddingALanguage() = 0;
  virtual void CheckForUpdates() = 0;
  virtual void ContactUs() = 0;
  virtual void VisitWebsite() = 0;
  virtual void ShowAbout() = 0;
  virtual void PreviousPhoto() = 0;
  virtual void NextPhoto() = 0;
  virtual void MarkButton() = 0;
  virtual void MarkAll() = 0;
  virtual void ChooseScrollTool() = 0;
  virtual void ChooseZoomTool() = 0;
  virtual void AutoEnhanceGeneral() = 0;
  virtual void AutoEnhanceToneMapping() = 0;
  virtual void AutoEnhanceWhiteBalance() = 0;
};
using CommandHandler = void (CommandHandlers::*)();

struct CommandDef {
  Cmd id;
  CmdKind kind;
  const char* objectName;  // the names the tests and the translation use
  const char* caption;     // English text, the translation key; a button's hint
  const char* shortcut;    // nullptr: none
  int icon;                // a ToolIcon for buttons, -1 for none
  const char* group;       // exclusive group (radio), nullptr: none
  EnabledRule enabled;
  CommandHandler handler;  // nullptr: a submenu, or a command without work of its own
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
  // Every action's triggered and every button's clicked run the handler of its table row.
  void Connect(CommandHandlers& handlers);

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
