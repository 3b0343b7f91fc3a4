/*
 * ReportWhenShown takes the report path from the environment and queues the write with CallAfter,
 * so that Report runs only once the event loop is going. Report reads controls of the panel by id
 * and adds a line only when the control is there and has the expected wx type.
 */
#include "gui/wx/report_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dialogs/load_dlg_layout.h"
#include "dialogs/make_dlg_layout.h"
#include "gui/wx/main_window.h"

namespace quarvel {

namespace {

// The lines of the report, read from the views (what the user sees), not from the models.
std::string Report(MainWindow& window) {
  std::string text = "pid=" + std::to_string(::getpid()) + "\n";
  text += "title=" + window.GetTitle().utf8_string() + "\n";
  if (window.makeDlg() != nullptr) {
    if (auto* dir = dynamic_cast<wxStaticText*>(window.panel()->Control(make_dlg::kMenuDir))) {
      text += "menu_dir=" + dir->GetLabelText().utf8_string() + "\n";
    }
  }
  // A window without a load dialog stops after pid, title and menu_dir; only the import mode goes
  // on.
  if (window.loadDlg() == nullptr) return text;
  if (auto* path = dynamic_cast<wxStaticText*>(window.panel()->Control(load_dlg::kDiffPath))) {
    text += "diff=" + path->GetLabelText().utf8_string() + "\n";
  }
  if (auto* target = dynamic_cast<wxTextCtrl*>(window.panel()->Control(load_dlg::kTarget))) {
    text += "target=" + target->GetValue().utf8_string() + "\n";
  }
  if (auto* list = dynamic_cast<wxListBox*>(window.panel()->Control(load_dlg::kCommands))) {
    text += "entries=" + std::to_string(list->GetCount()) + "\n";
  }
  return text;
}

}  // namespace

void ReportWhenShown(MainWindow& window) {
  const char* path = std::getenv("QUARVEL_REPORT_FILE");
  if (path == nullptr || *path == '\0') return;
  const std::string target = path;
  // The path is copied into the lambda, but the window is captured by reference, so it must still
  // exist when the queued call runs.
  window.CallAfter([&window, target] {
    const std::string part = target + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << Report(window);
    out.close();
    // When the write or close fails, the rename is not tried: only the message is printed, and any
    // .part file stays behind.
    if (!out || std::rename(part.c_str(), target.c_str()) != 0) {
      std::fprintf(stderr, "quarvel: cannot write the report %s\n", target.c_str());
    }
  });
}

}  // namespace quarvel
