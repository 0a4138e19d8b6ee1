// The settings dialog: loading, applying in order, the bad speed, Esc, the port list.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "timedrvgnss/project_library.h"
#include "timedrvgnss_window/com_settings_dialog.h"
#include "window_support.h"

using namespace gnss_window_test;
using timedrvgnss_window::TCOMSettings;

namespace {

// Each test opens the module with its window and its port on a pty, so the dialog reads and writes
// a real library and settings file.
class SettingsDialog : public WindowOnPty {};

}  // namespace

TEST_F(SettingsDialog, LoadsTheLibrarysValuesIntoItsControls) {
  Open("dialog-load", "HourOffset=-7\nTimeDiscret=5\nBaudRate=4800\nParity=2\nDatabits=7\nStopbits=1\nbSynchroMode=1\n");
  struct Case {
    std::string deviceName;
    int portIndex;
  };
  library->StopReception();  // a port is renamed only while closed
  // COMn sits at index n-1; COM300 lies beyond the 255 items, so nothing is selected (-1).
  for (const Case& c : {Case{"COM12", 11}, Case{"/dev/ttyUSB0", 0}, Case{"COM300", -1}}) {
    library->Port.SetDeviceName(c.deviceName);
    TCOMSettings dialog(*library);
    EXPECT_EQ(dialog.PortComboBox->currentIndex(), c.portIndex) << c.deviceName;
  }
  library->Port.SetDeviceName("COM5");
  TCOMSettings dialog(*library);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Настройка");
  // Items run COM1 to COM255.
  EXPECT_EQ(dialog.PortComboBox->count(), 255);
  EXPECT_EQ(dialog.PortComboBox->currentText().toStdString(), "COM5");
  EXPECT_EQ(dialog.SpeedComboBox->currentText().toStdString(), "4800");
  // The stored codes Parity=2 and Stopbits=1 show as "Even" and "1,5".
  EXPECT_EQ(dialog.ParityComboBox->currentText().toStdString(), "Even");
  EXPECT_EQ(dialog.DataComboBox->currentText().toStdString(), "7");
  EXPECT_EQ(dialog.StopComboBox->currentText().toStdString(), "1,5");
  EXPECT_TRUE(dialog.chb1->isChecked());
  EXPECT_TRUE(dialog.chb2->isChecked());
  // HourOffset -7 is item 20; item 0 is correction mode, and 26 items in all.
  EXPECT_EQ(dialog.cbx1->currentIndex(), 20);
  EXPECT_EQ(dialog.cbx1->currentText().toStdString(), "-7");
  EXPECT_EQ(dialog.cbx1->itemText(0).toStdString(), "Коррекция (установка минут и секунд)");
  EXPECT_EQ(dialog.cbx1->count(), 26);
  // The spin box has a minimum of 10 and steps of 10, so a stored 5 is shown as 10.
  EXPECT_EQ(dialog.e1->value(), 10);  // 5 pulled up to the lower limit
  EXPECT_EQ(dialog.e1->minimum(), 10);
  EXPECT_EQ(dialog.e1->maximum(), 2147483647);
  EXPECT_EQ(dialog.e1->singleStep(), 10);
}

TEST_F(SettingsDialog, OkStopsReceptionAndStoresTheValues) {
  Open("dialog-apply", "HourOffset=-7\nTimeDiscret=5\n");
  ASSERT_EQ(form->btnStart->text().toStdString(), "Останов");
  struct Case {
    int offsetIndex;
    int32_t stored;
  };
  // Index 4 stores 3, index 0 (correction) stores 100, index 25 stores -12.
  for (const Case& c : {Case{4, 3}, Case{0, 100}, Case{25, -12}}) {
    OnNextModal([&](QWidget* modal) {
      auto* dialog = static_cast<TCOMSettings*>(modal);
      dialog->cbx1->setCurrentIndex(c.offsetIndex);
      dialog->SpeedComboBox->setEditText("57600");  // not one of the items
      // Index 2 is COM3.
      dialog->PortComboBox->setCurrentIndex(2);
      dialog->OkButton->click();
    });
    // Runs the dialog modally; the OnNextModal handler fills it in and presses OK while it is
    // open.
    form->SettingsClicked();
    EXPECT_EQ(library->HourOffset, c.stored);
    const platform::IniFile file(ini.string());
    EXPECT_EQ(file.ReadInteger("TimeDrvGnss", "HourOffset", 0), c.stored);
    EXPECT_EQ(file.ReadInteger("TimeDrvGnss", "BaudRate", 0), 57600);
    // The clamped value from the spin box is written back, replacing the 5 read on opening.
    EXPECT_EQ(file.ReadInteger("TimeDrvGnss", "TimeDiscret", 0), 10);
    EXPECT_EQ(file.ReadString("TimeDrvGnss", "Port", ""), "COM3");
  }
  // After OK the port stays closed and the start button offers a new start.
  EXPECT_FALSE(library->Port.IsOpen());  // not reopened
  EXPECT_EQ(form->btnStart->text().toStdString(), "Старт");
}

TEST_F(SettingsDialog, ASpeedThatIsNoNumberStopsApplyingHalfWay) {
  Open("dialog-bad", "HourOffset=-7\n");
  // The file's last line before applying, to prove that the failed apply wrote nothing.
  const std::string before = gnss_test::ReadLines(ini).back();
  OnNextModal([](QWidget* modal) {
    auto* dialog = static_cast<TCOMSettings*>(modal);
    dialog->PortComboBox->setCurrentIndex(8);
    dialog->SpeedComboBox->setEditText("fast");
    dialog->cbx1->setCurrentIndex(0);
    dialog->OkButton->click();
  });
  form->SettingsClicked();
  EXPECT_FALSE(library->Port.IsOpen());
  // Index 8 is COM9; the port name is applied before the speed, so it has already changed when
  // "fast" fails to convert.
  EXPECT_EQ(library->Port.DeviceName(), "COM9");  // already renamed
  EXPECT_EQ(library->Port.BaudRate(), 9600u);
  EXPECT_EQ(library->HourOffset, -7);  // nothing after the speed
  EXPECT_EQ(gnss_test::ReadLines(ini).back(), before);  // nothing written
  ASSERT_EQ(shell.log.size(), 1u);
  // The conversion error reaches the shell's log as its message, and the steps after the speed
  // never run.
  EXPECT_EQ(shell.log[0], "'fast' is not a valid integer value");
}

TEST_F(SettingsDialog, EscapeAndCancelChangeNothing) {
  Open("dialog-cancel", "HourOffset=-7\n");
  for (bool escape : {true, false}) {
    OnNextModal([escape](QWidget* modal) {
      auto* dialog = static_cast<TCOMSettings*>(modal);
      dialog->cbx1->setCurrentIndex(3);
      if (escape) {
        // Escape is sent with focus in the spin box, so the dialog must close even with an editor
        // focused.
        dialog->e1->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &key);
      } else {
        dialog->CancelButton->click();
      }
    });
    form->SettingsClicked();
    EXPECT_EQ(library->HourOffset, -7);
    // Cancelling does not stop reception, unlike OK.
    EXPECT_TRUE(library->Port.IsOpen());
    EXPECT_EQ(form->btnStart->text().toStdString(), "Останов");
  }
}

TEST_F(SettingsDialog, PortItemsShowTheDeviceTheirNameOpens) {
  test_support::ScopedRegistryFolder registryDir;
  Open("dialog-ports", "");
  platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
  // The registry maps COM3 to a device of its own choosing; the tooltip must show that device.
  ASSERT_TRUE(registry.OpenKey("\\Software\\Korvex\\SerialPorts", true));
  registry.WriteString("COM3", "/dev/ttyUSB7");
  TCOMSettings dialog(*library);
  EXPECT_EQ(dialog.PortComboBox->itemData(2, Qt::ToolTipRole).toString().toStdString(), "/dev/ttyUSB7");
  // COM4 has no registry entry, so its tooltip falls back to /dev/ttyS3, the name with the number
  // less one.
  EXPECT_EQ(dialog.PortComboBox->itemData(3, Qt::ToolTipRole).toString().toStdString(), "/dev/ttyS3");
  EXPECT_EQ(dialog.PortComboBox->itemText(254).toStdString(), "COM255");
}
