/*
 * Wraps the core Translate function in QString form and builds message boxes whose caption and
 * standard button texts go through it. TranslatedMessageDlg and ShowError both build their box
 * through CreateTranslatedMessageBox.
 */
#include "app/i18n/translated_message.h"

#include <QAbstractButton>

#include "core/i18n/translation.h"

namespace vantrel::app {

QString Tr(const char* english) { return QString::fromStdString(Translate(english)); }
// The QString goes through a UTF-8 std::string on the way in and on the way out.
QString Tr(const QString& english) { return QString::fromStdString(Translate(english.toStdString())); }

QMessageBox* CreateTranslatedMessageBox(QWidget* parent, const QString& text, MsgType type,
                                        QMessageBox::StandardButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Custom keeps this caption and no icon.
  QString caption = QStringLiteral("Vantrel");
  switch (type) {
    case MsgType::Warning: icon = QMessageBox::Warning; caption = Tr("Warning"); break;
    case MsgType::Error: icon = QMessageBox::Critical; caption = Tr("Error"); break;
    case MsgType::Information: icon = QMessageBox::Information; caption = Tr("Information"); break;
    case MsgType::Confirmation: icon = QMessageBox::Question; caption = Tr("Confirm"); break;
    case MsgType::Custom: break;
  }
  auto* box = new QMessageBox(icon, caption, text, buttons, parent);
  // The caller owns the box, so TranslatedMessageDlg deletes it itself after reading the result.
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  const struct {
    QMessageBox::StandardButton button;
    const char* key;
  } kButtons[] = {{QMessageBox::Ok, "OK"},
                  {QMessageBox::Cancel, "Cancel"},
                  {QMessageBox::Yes, "Yes"},
                  {QMessageBox::No, "No"},
                  {QMessageBox::NoToAll, "No to All"}};
  for (const auto& b : kButtons)
    if (QAbstractButton* button = box->button(b.button)) button->setText(Tr(b.key));
  return box;
}

QMessageBox::StandardButton TranslatedMessageDlg(QWidget* parent, const QString& text, MsgType type,
                                                 QMessageBox::StandardButtons buttons) {
  QMessageBox* box = CreateTranslatedMessageBox(parent, text, type, buttons);
  box->exec();
  // The result is read before the delete, because the clicked button belongs to the box.
  const auto result = box->standardButton(box->clickedButton());
  delete box;
  return result;
}

void ShowError(QWidget* parent, const QString& message) {
  // The message is translated here, so callers pass the English text.
  TranslatedMessageDlg(parent, Tr(message), MsgType::Error, QMessageBox::Ok);
}

}  // namespace vantrel::app
