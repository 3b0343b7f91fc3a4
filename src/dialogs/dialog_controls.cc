/*
 * Keeps each control's text, visibility, enabled flag and CP932 byte limit by id, plus a
 * ListControl for each list or combo box, all seeded by the constructor from the layout. Readers
 * fall back to shared empty objects for unknown ids. Setters go through Mutable, which creates a
 * default visible, enabled state for an id not yet seen. Fitted and FitEdit apply the byte limit
 * to typed text.
 */
#include "dialogs/dialog_controls.h"

#include "platform/signing_crypto.h"
#include "platform/text.h"

namespace quarvel {

namespace {

// Empty, hidden and disabled: what readers see for an id the layout never gave.
const ControlState kMissing{"", false, false};
const ListControl kNoList;

}  // namespace

std::string DialogControls::Fitted(int id, const std::string& typed) const {
  const std::size_t limit = ByteLimit(id);
  // A limit of 0 means none, so the text is kept whole.
  return limit == 0 || typed.size() <= limit ? typed : SjisCut(typed, limit);
}

DialogControls::EditFit DialogControls::FitEdit(int id, const std::string& typed, bool atEnd, std::string* kept) const {
  *kept = Fitted(id, typed);
  if (*kept == typed) return EditFit::kFits;
  // A cut text at the caret's end is kept shortened; an edit inside the text is refused.
  return atEnd ? EditFit::kCut : EditFit::kRefused;
}

DialogControls::DialogControls(const DialogLayout& layout) {
  for (std::size_t i = 0; i < layout.count; ++i) {
    const ControlLayout& c = layout.controls[i];
    if (c.id == kNoId) continue;
    // The resource's text, visible unless styled hidden, and enabled.
    states_[c.id] = ControlState{c.text, (c.styles & kHiddenControl) == 0, true};
    if (c.kind == ControlKind::kListBox || c.kind == ControlKind::kComboBox) {
      lists_.emplace(c.id, ListControl((c.styles & kSorted) != 0, (c.styles & kMultipleSelection) != 0));
    }
  }
}

void DialogControls::WipeText(int id) {
  std::string& text = Mutable(id).text;
  // Over the whole buffer: a longer text held before may have left bytes past the present end.
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size());
  text.clear();
}

const ListControl& DialogControls::List(int id) const {
  auto it = lists_.find(id);
  return it == lists_.end() ? kNoList : it->second;
}

const ControlState& DialogControls::State(int id) const {
  auto it = states_.find(id);
  return it == states_.end() ? kMissing : it->second;
}

}  // namespace quarvel
