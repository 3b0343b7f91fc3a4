/*
 * Maps each dialog's control ids to lambdas that call its handler methods, and records the id that
 * stands for cancel. Each lambda captures the dialog by reference, so a ViewRoutes must not be
 * used after its dialog is destroyed. Only the creation dialog fills the tab fields, and only the
 * directory dialog fills doubleClicks and dropDowns.
 */
#include "dialogs/view_routes.h"

#include "dialogs/directry_layout.h"
#include "dialogs/kaiseki_dlg_layout.h"
#include "dialogs/load_dlg_layout.h"
#include "dialogs/make_dlg_layout.h"
#include "dialogs/password_dlg_layout.h"

namespace quarvel {

ViewRoutes MakeDlgRoutes(TSabunMakeDlg& dlg) {
  using namespace make_dlg;
  ViewRoutes r;
  // Tab changes go through tabChanged instead. kDocuments, kOthers, kMask and the display-only
  // controls get no entry here.
  r.commands = {
      {kMenus, [&dlg] { dlg.OnMenuSelChange(); }},        {kLibraries, [&dlg] { dlg.OnLibrarySelChange(); }},
      {kCommons, [&dlg] { dlg.OnCommonSelChange(); }},    {kCommands, [&dlg] { dlg.OnCommandSelChange(); }},
      {kSearch, [&dlg] { dlg.OnSearch(); }},              {kAnalyse, [&dlg] { dlg.OnAnalyse(); }},
      {kAdd, [&dlg] { dlg.OnAdd(); }},                    {kRemove, [&dlg] { dlg.OnRemove(); }},
      {kReadDiff, [&dlg] { dlg.OnReadDiff(); }},          {kBrowse, [&dlg] { dlg.OnBrowse(); }},
      {kWrite, [&dlg] { dlg.OnWrite(); }},                {kCancel, [&dlg] { dlg.OnCancel(); }},
      {kHelp, [&dlg] { dlg.OnHelp(); }},
  };
  r.tabChanged = [&dlg](int tab) { dlg.OnTabChanged(tab); };
  // Captures nothing: the captions come from the static layout table.
  r.tabCaption = [](int tab) { return MakeDlgTabCaption(tab); };
  r.tabCount = kTabCount;
  // Every routing table here sets cancel to its own dialog's kCancel.
  r.cancel = kCancel;
  return r;
}

ViewRoutes LoadDlgRoutes(TSabunLoadDlg& dlg) {
  using namespace load_dlg;
  ViewRoutes r;
  r.commands = {
      {kLeaveOut, [&dlg] { dlg.OnLeaveOut(); }}, {kTakeBack, [&dlg] { dlg.OnTakeBack(); }},
      {kBrowse, [&dlg] { dlg.OnBrowse(); }},     {kImport, [&dlg] { dlg.OnImport(); }},
      {kCancel, [&dlg] { dlg.OnCancel(); }},     {kHelp, [&dlg] { dlg.OnHelp(); }},
  };
  r.cancel = kCancel;
  return r;
}

ViewRoutes KaisekiDlgRoutes(TSabunKaisekiDlg& dlg) {
  using namespace kaiseki_dlg;
  ViewRoutes r;
  r.commands = {
      {kBrowse, [&dlg] { dlg.OnBrowse(); }}, {kRun, [&dlg] { dlg.OnRun(); }},
      {kCancel, [&dlg] { dlg.OnCancel(); }}, {kHelp, [&dlg] { dlg.OnHelp(); }},
  };
  r.cancel = kCancel;
  return r;
}

ViewRoutes DirectryRoutes(TDirectry& dlg) {
  using namespace directry;
  ViewRoutes r;
  r.commands = {
      {kDrives, [&dlg] { dlg.OnDriveChanged(); }}, {kAccept, [&dlg] { dlg.OnAccept(); }},
      {kCancel, [&dlg] { dlg.OnCancel(); }},       {kHelp, [&dlg] { dlg.OnHelp(); }},
  };
  // Double clicks on the directory list pass the line the view reports to OnOpen.
  r.doubleClicks[kDirectories] = [&dlg](int line) { dlg.OnOpen(line); };
  // The drives list reports whether its drop-down is being shown or hidden.
  r.dropDowns[kDrives] = [&dlg](bool shown) { dlg.OnDriveListShown(shown); };
  r.cancel = kCancel;
  return r;
}

ViewRoutes PasswordDlgRoutes(TPasswordDlg& dlg) {
  using namespace password_dlg;
  ViewRoutes r;
  // Only the two buttons are routed. Typing in the masked field needs no handler, because OnOk
  // reads the field when it runs.
  r.commands = {{kOk, [&dlg] { dlg.OnOk(); }}, {kCancel, [&dlg] { dlg.OnCancel(); }}};
  r.cancel = kCancel;
  return r;
}

}  // namespace quarvel
