#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "dialogs/dialog_controls.h"
#include "dialogs/directry_layout.h"
#include "dialogs/kaiseki_dlg_layout.h"
#include "dialogs/load_dlg_layout.h"
#include "dialogs/make_dlg_layout.h"
#include "dialogs/password_dlg_layout.h"

namespace quarvel {
namespace {

const DialogLayout* const kAll[] = {&MakeDlgLayout(), &KaisekiDlgLayout(), &LoadDlgLayout(), &DirectryLayout(),
                                     &PasswordDlgLayout()};

TEST(DialogLayout, IdsAreUniqueAndNoControlReachesPastTheDialogsWidth) {
  for (const DialogLayout* layout : kAll) {
    SCOPED_TRACE(layout->resource);
    std::set<int> ids;
    for (std::size_t i = 0; i < layout->count; ++i) {
      const ControlLayout& c = layout->controls[i];
      if (c.id != kNoId) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
      }
      EXPECT_LE(c.x + c.width, layout->width) << c.id;
    }
    EXPECT_NE(FindControl(*layout, 1), nullptr);
    // Help in every dialog but the password's, which has only OK and キャンセル.
    if (layout != &PasswordDlgLayout()) {
      EXPECT_NE(FindControl(*layout, 9), nullptr);
    }
  }
}

// The width of CP932 text in dialog units as a fixed-pitch Japanese font sets it, the widest a dialog
// meets (a Japanese system without the resource's face falls back to one): a single byte is half an
// em, which is the font's average character width and so 4 units; a double-byte character is a full
// em, 8 units. A "&" before a mnemonic takes no room. The widest line of several.
int FixedPitchUnits(const std::string& text) {
  int widest = 0;
  int line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      line = 0;
      continue;
    }
    if (c == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    line += lead ? 8 : 4;
    if (lead) ++i;
    widest = std::max(widest, line);
  }
  return widest;
}

TEST(DialogLayout, EveryLabelButtonAndTabHoldsItsTextInAFixedPitchFont) {
  constexpr int kButtonMargin = 6;  // the button's edges and the room inside them
  constexpr int kTabExtra = 5;      // a tab's padding and edges
  for (const DialogLayout* layout : kAll) {
    SCOPED_TRACE(layout->resource);
    for (std::size_t i = 0; i < layout->count; ++i) {
      const ControlLayout& c = layout->controls[i];
      // Sunken statics and fields show what the model gives them at run time.
      if (!c.text || (c.styles & (kSunken | kHiddenControl))) continue;
      if (c.kind == ControlKind::kStatic) {
        EXPECT_LE(FixedPitchUnits(c.text), c.width) << c.id << " " << c.text;
      } else if (c.kind == ControlKind::kButton) {
        EXPECT_LE(FixedPitchUnits(c.text) + kButtonMargin, c.width) << c.id << " " << c.text;
      }
    }
  }
  // The creation dialog's four tabs side by side, without scroll arrows.
  int tabs = 4;  // the strip's own edges
  for (int tab = 0; tab < make_dlg::kTabCount; ++tab) tabs += FixedPitchUnits(MakeDlgTabCaption(tab)) + kTabExtra;
  EXPECT_LE(tabs, FindControl(MakeDlgLayout(), make_dlg::kTabs)->width);
  // Below the import list, the reason an import cannot start: its line, the cause and the entry.
  EXPECT_GE(FindControl(LoadDlgLayout(), load_dlg::kReason)->height, 3 * 8);
}

TEST(DialogLayout, ListStylesAreThoseTheModelsRelyOn) {
  using namespace make_dlg;
  const DialogLayout& make = MakeDlgLayout();
  for (int id : {kMenus, kDocuments, kCommons, kOthers}) {
    EXPECT_EQ(FindControl(make, id)->styles & (kSorted | kMultipleSelection), kSorted) << id;
  }
  EXPECT_EQ(FindControl(make, kLibraries)->styles, kSorted | kDropDownList);
  EXPECT_EQ(FindControl(make, kCommands)->styles, kSorted | kMultipleSelection);
  EXPECT_EQ(FindControl(LoadDlgLayout(), load_dlg::kCommands)->styles, kSorted | kMultipleSelection);
  EXPECT_EQ(FindControl(DirectryLayout(), directry::kDirectories)->styles & kSorted, 0u);
  EXPECT_EQ(FindControl(KaisekiDlgLayout(), kaiseki_dlg::kRun)->styles, kDefaultButton);
  EXPECT_EQ(std::string(MakeDlgTabCaption(0)), "\x8F\x91\x97\xDE\xD2\xC6\xAD-");  // ends in an ASCII hyphen
  EXPECT_EQ(std::string(MakeDlgTabCaption(3)), "\x82\xBB\x82\xCC\x91\xBC");      // その他
  EXPECT_EQ(std::string(FindControl(DirectryLayout(), directry::kAccept)->text), "\x8E\xC0  \x8Ds");  // 実  行

  DialogControls controls(make);
  EXPECT_TRUE(controls.List(kCommands).multiple());
  EXPECT_TRUE(controls.List(kMenus).sorted());
  EXPECT_EQ(controls.Text(kMenuDir), "Text2");
  DialogControls chooser(DirectryLayout());
  EXPECT_FALSE(chooser.Visible(1152));  // the platform's file-name field is never shown
  EXPECT_TRUE(chooser.Visible(directry::kDirectories));
}

TEST(ListControl, SortsByBytesAfterPinnedLinesAndKeepsItemData) {
  ListControl list(true, false);
  list.Add("b", 1);
  list.Add("\x8F\x91", 2);  // a double-byte character sorts after ASCII
  list.Add("a", 3);
  list.Add("!", 4);
  list.AddPinned("*", 0xFFFF);
  list.Add("a", 5);  // equal texts keep the order they came in
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"*", "!", "a", "a", "b", "\x8F\x91"}));
  EXPECT_EQ(list.Item(2).data, 3u);
  EXPECT_EQ(list.Item(3).data, 5u);
  list.Select(1);
  list.Select(4);
  EXPECT_EQ(list.SelectedIndices(), (std::vector<int>{4}));
  list.Select(99);
  EXPECT_EQ(list.CurSel(), 4);

  ListControl multi(false, true);
  multi.Add("x", 0);
  multi.Add("y", 1);
  multi.Add("z", 2);
  multi.SetSelected(0, true);
  multi.SetSelected(2, true);
  EXPECT_EQ(multi.SelectedIndices(), (std::vector<int>{0, 2}));
  multi.Clear();
  EXPECT_EQ(multi.CurSel(), -1);
}

}  // namespace
}  // namespace quarvel
