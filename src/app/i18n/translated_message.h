#pragma once
// Translation for the windows: QString wrappers around the core table, and the message box whose
// caption and buttons speak the current language.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace vantrel::app {

// Translate(text) as a QString.
QString Tr(const char* english);
QString Tr(const QString& english);

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// A modal message box: the caption by type ("Warning", "Error", "Information", "Confirm",
// translated; Custom keeps the default), the buttons OK, Cancel, Yes, No and No to All
// translated. Returns the button that closed it.
QMessageBox::StandardButton TranslatedMessageDlg(QWidget* parent, const QString& text, MsgType type,
                                                 QMessageBox::StandardButtons buttons);

// Builds the box without showing it (tests look at its texts).
QMessageBox* CreateTranslatedMessageBox(QWidget* parent, const QString& text, MsgType type,
                                        QMessageBox::StandardButtons buttons);

// The default error display: an error box with the (translated) message of a failure.
void ShowError(QWidget* parent, const QString& message);

}  // namespace vantrel::app
