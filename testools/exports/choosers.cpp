// Exports: the computer chooser and the folder chooser, owned by the application's window.
#include <QApplication>
#include <QFileDialog>

#include "TesTools.h"
#include "c_boundary.h"
#include "computer_chooser.h"
#include "window_guard.h"

namespace {

// Shared by every computer chooser this library opens: the name confirmed last time, preselected
// in the next chooser and emptied when a chooser is cancelled.
QString& LastChosenComputer() {
  static QString last;  // none when the library loads
  return last;
}

// The chooser's answer into the caller's buffer: false, buffer unchanged, when it does not fit.
bool ChoiceOut(const std::string& choice, char* text, int32_t size, int32_t* length) {
  // The full length is answered even when the text does not fit, so the caller can retry with a
  // larger buffer. Fitting needs size above the length, e.g. "PC1" needs size 4 for its NUL.
  testools::boundary::LengthOut(choice, length);
  if (text == nullptr || testools::boundary::LengthOf(choice) >= size) return false;
  testools::boundary::TextOut(choice, text, size);
  return true;
}

// True only on OK with a non-empty trimmed name, and only then is computer replaced. The chooser's
// preselection comes from LastChosenComputer.
bool ChooseComputer(const std::string& title, std::string& computer) {
  if (!testools::boundary::WindowsCanBeShown()) return false;
  testools::TComputerChooser chooser(QApplication::activeWindow(), QString::fromStdString(title),
                                     testools::KnownComputers(), LastChosenComputer());
  const bool confirmed = chooser.exec() == QDialog::Accepted && !chooser.ChosenName().isEmpty();
  LastChosenComputer() = confirmed ? chooser.ChosenName() : QString();
  if (confirmed) computer = chooser.ChosenName().toStdString();
  return confirmed;
}

bool ChooseFolder(const std::string& title, std::string& folder) {
  if (!testools::boundary::WindowsCanBeShown()) return false;
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title));
  dialog.setObjectName(QStringLiteral("FolderChooser"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);  // the same dialog on every desktop
  dialog.setDirectory(QString::fromStdString(folder));
  // With a starting folder, the dialog opens on it and has that folder itself selected; an OK
  // keeps the first selected path.
  if (!folder.empty()) dialog.selectFile(QString::fromStdString(folder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  folder = dialog.selectedFiles().front().toStdString();
  return true;
}

}  // namespace

extern "C" {

bool SelectComp(const char* title, char* computer, int32_t size, int32_t* length) {
  std::string choice = testools::boundary::TextIn(computer);
  // The buffer carries no answer unless the choice was confirmed and fits, and the length is
  // written only after a confirmed choice.
  return ChooseComputer(testools::boundary::TextIn(title), choice) && ChoiceOut(choice, computer, size, length);
}

bool SelectFolder(const char* title, char* folder, int32_t size, int32_t* length) {
  std::string choice = testools::boundary::TextIn(folder);
  return ChooseFolder(testools::boundary::TextIn(title), choice) && ChoiceOut(choice, folder, size, length);
}

}  // extern "C"
