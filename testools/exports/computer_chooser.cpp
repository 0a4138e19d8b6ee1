/*
 * Builds a modal dialog that offers a list of computer names and a line for a name, and gathers
 * those names. Picking a list entry copies it into the line, a double click accepts, and
 * ChosenName reads the line trimmed, so the line alone is the answer. KnownComputers joins the
 * resolver's host names with the names avahi-browse announces in one bounded pass, and
 * MergedComputerNames shapes the final list.
 */
#include "computer_chooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "testools/computer_names.h"

namespace testools {

namespace {

// The service browser is asked for one pass over what the network has announced, and given
// at most this long for it.
constexpr int kBrowserLimitMs = 1500;

}  // namespace

TComputerChooser::TComputerChooser(QWidget* owner, const QString& title, const QStringList& computers,
                                   const QString& preselected)
    : QDialog(owner) {
  setObjectName(QStringLiteral("ComputerChooser"));
  // An empty title falls back to the built-in caption.
  setWindowTitle(title.isEmpty() ? QStringLiteral("Выбор компьютера") : title);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Компьютеры сети:"), this));
  ComputerList = new QListWidget(this);
  ComputerList->setObjectName(QStringLiteral("ComputerList"));
  ComputerList->addItems(computers);
  layout->addWidget(ComputerList);
  layout->addWidget(new QLabel(QStringLiteral("Имя компьютера:"), this));
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  layout->addWidget(NameEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A computer picked in the list goes into the name line; the focus alone picks nothing.
  connect(ComputerList, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> picked = ComputerList->selectedItems();
    if (!picked.isEmpty()) NameEdit->setText(picked.front()->text());
  });
  connect(ComputerList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  if (!preselected.isEmpty()) {
    // MatchFixedString compares whole names without regard to case. Selecting the match fills the
    // name line through the selection handler, and the next line then puts back the caller's own
    // spelling, also for a name not in the list.
    const QList<QListWidgetItem*> found = ComputerList->findItems(preselected, Qt::MatchFixedString);
    if (!found.isEmpty()) ComputerList->setCurrentItem(found.front());
    NameEdit->setText(preselected);
  }
  NameEdit->setFocus();
  resize(320, 360);
}

// A line of spaces trims to empty, which ChooseComputer treats as no choice.
QString TComputerChooser::ChosenName() const { return NameEdit->text().trimmed(); }

QStringList KnownComputers() {
  std::vector<std::string> names = ResolverHostNames();
  const QString browser = QStandardPaths::findExecutable(QStringLiteral("avahi-browse"));
  if (!browser.isEmpty()) {
    QProcess process;
    process.start(browser, {QStringLiteral("--all"), QStringLiteral("--resolve"), QStringLiteral("--parsable"),
                            QStringLiteral("--terminate")});
    // False on timeout or when the browser failed to start. The process is then killed and waited
    // for, and its output is dropped.
    if (process.waitForFinished(kBrowserLimitMs)) {
      for (std::string& name : AnnouncedHostNames(process.readAllStandardOutput().toStdString())) {
        names.push_back(std::move(name));
      }
    } else {
      process.kill();
      process.waitForFinished(kBrowserLimitMs);
    }
  }
  QStringList list;
  for (const std::string& name : MergedComputerNames(std::move(names))) list << QString::fromStdString(name);
  return list;
}

}  // namespace testools
