/*
 * Shows a menu directory's import history as one line per record or as a JSON array. RunHistory
 * reads every record with ReadHistory; a read failure ends with kExitFailed before anything is
 * printed. Each damaged span is only warned about through Fail, and the records are still shown.
 * The records are then reversed, so the last one read comes first, and cut to --newest when that
 * is positive. The helpers turn each kind and operation into its JSON id or its words on a line,
 * and format digests, signers, counts and damage.
 */
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "engine/diff/signature_record.h"
#include "engine/history/history_file.h"
#include "engine/trust/minisign_text.h"

namespace quarvel::kmd {

namespace {

// The kind as a JSON value names it. A switch without default: the compiler names a missing kind.
const char* KindId(HistoryKind kind) {
  switch (kind) {
    case HistoryKind::kImport: return "import";
    case HistoryKind::kRecoveryCompleted: return "recovery-completed";
    case HistoryKind::kRecoveryRolledBack: return "recovery-rolled-back";
    case HistoryKind::kUndo: return "undo";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast; it gives an
  // empty id.
  return "";
}

// The kind as a line says what happened.
const char* KindText(HistoryKind kind) {
  // This differs from KindId only in spelling: kRecoveryCompleted is "recovery completed" on a
  // line but "recovery-completed" in JSON.
  switch (kind) {
    case HistoryKind::kImport: return "import";
    case HistoryKind::kRecoveryCompleted: return "recovery completed";
    case HistoryKind::kRecoveryRolledBack: return "recovery rolled back";
    case HistoryKind::kUndo: return "undo";
  }
  return "";
}

// An operation in the words of the import's dry run.
const char* OpId(HistoryOp op) {
  // Used for each name's "op" in the JSON record.
  switch (op) {
    case HistoryOp::kCreate: return "create";
    case HistoryOp::kReplace: return "replace";
    case HistoryOp::kDelete: return "delete";
    case HistoryOp::kPutDocument: return "put-document";
    case HistoryOp::kDeleteDocument: return "delete-document";
    case HistoryOp::kRebuild: return "rebuild";
  }
  return "";
}


std::string DigestText(const Sha256Digest& d) { return DigestHex(d); }

std::string SignerText(const HistoryDiff& diff) {
  // A record without a signer reads "not signed". The publisher and channel pass through OneLine
  // here, as in SignatureJson.
  if (!diff.signer) return "not signed";
  const HistorySigner& s = *diff.signer;
  return "signed by " + OneLine(s.publisher) + " (key " + KeyIdHex(s.keyId) + ") channel " + OneLine(s.channel) +
         " sequence " + std::to_string(s.sequence);
}

std::string CountsText(const HistoryCounts& c) {
  // All six counts always appear, in a fixed order, even when they are zero.
  return "created " + std::to_string(c.created) + ", replaced " + std::to_string(c.replaced) + ", deleted " +
         std::to_string(c.deleted) + ", documents put " + std::to_string(c.documentsPut) + ", documents deleted " +
         std::to_string(c.documentsDeleted) + ", rebuilt " + std::to_string(c.rebuilt);
}

// One line: local date and time, what happened, the diff's file name, its signer, the counts.
std::string RecordLine(const HistoryRecord& r) {
  // An empty file name shows as "-", so the field between its two-space separators is never empty.
  const std::string file = r.diff.fileName.empty() ? "-" : ShownName(r.diff.fileName);
  return HistoryLocalTimeText(r) + "  " + KindText(r.kind) + "  " + file + "  " + SignerText(r.diff) + "  " +
         CountsText(r.counts);
}

nlohmann::json HistoryItemJson(const HistoryItem& item) {
  nlohmann::json j = {{"name", Utf8(item.name)}};
  // "member" is present only for an item that has one.
  if (!item.member.empty()) j["member"] = Utf8(item.member);
  return j;
}

nlohmann::json ItemsJson(const std::vector<HistoryItem>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const HistoryItem& item : items) list.push_back(HistoryItemJson(item));
  return list;
}

nlohmann::json DigestJson(const std::optional<Sha256Digest>& d) {
  // An absent digest is JSON null rather than a missing key.
  return d ? nlohmann::json(DigestText(*d)) : nlohmann::json(nullptr);
}

nlohmann::json SignatureJson(const std::optional<HistorySigner>& signer) {
  // An unsigned diff's object holds only "signed": false.
  if (!signer) return {{"signed", false}};
  const HistorySigner& s = *signer;
  nlohmann::json j = {{"signed", true},        {"publisher", OneLine(s.publisher)}, {"key_id", KeyIdHex(s.keyId)},
                      {"channel", OneLine(s.channel)}, {"sequence", s.sequence},    {"time", SigningTimeText(s.time)},
                      {"trusted", s.trusted}};
  // "trusted_name" appears only when the signer is trusted.
  if (s.trusted) j["trusted_name"] = OneLine(s.trustedName);
  return j;
}

nlohmann::json RecordJson(const HistoryEntry& e) {
  const HistoryRecord& r = e.record;
  nlohmann::json names = nlohmann::json::array();
  for (const HistoryName& n : r.names) {
    nlohmann::json j = HistoryItemJson(n.item);
    j["op"] = OpId(n.op);
    names.push_back(j);
  }
  nlohmann::json undo = nullptr;
  // A record without an undo file has a null "undo".
  if (r.undo) undo = {{"path", Utf8(r.undo->path)}, {"seal", DigestJson(r.undo->seal)}};
  const HistoryCounts& c = r.counts;
  // Each object also carries the history file and offset it was read from, taken from the entry
  // rather than the record.
  return {{"id", HistoryIdHex(r.id)},
          {"kind", KindId(r.kind)},
          {"utc_seconds", r.utcSeconds},
          {"local_time", HistoryLocalTimeText(r)},
          {"utc_offset", HistoryOffsetText(r.localOffset)},
          {"user", Utf8(r.user)},
          {"process", Utf8(r.process)},
          {"diff",
           {{"file", Utf8(r.diff.fileName)},
            {"seal", DigestJson(r.diff.seal)},
            {"signature", SignatureJson(r.diff.signer)},
            {"description", Utf8(r.diff.description)}}},
          {"counts",
           {{"created", c.created},
            {"replaced", c.replaced},
            {"deleted", c.deleted},
            {"documents_put", c.documentsPut},
            {"documents_deleted", c.documentsDeleted},
            {"rebuilt", c.rebuilt}}},
          {"names", names},
          {"forced", ItemsJson(r.forced)},
          {"excluded", ItemsJson(r.excluded)},
          {"undo", undo},
          {"outcome", Utf8(r.outcome)},
          {"history_file", e.file},
          {"offset", e.offset}};
}

// The warning for bytes of a history file that hold no record it can show.
std::string DamageText(const std::string& dir, const HistoryDamage& d) {
  const std::string where = Utf8(dir + d.file) + ": ";
  // Each case closes the parenthesis. Offset 40 with length 1 reads "damaged bytes at offset 40 (1
  // byte) hold no readable record"; length 2 reads "(2 bytes)".
  const std::string at = "offset " + std::to_string(d.span.offset) + " (" + std::to_string(d.span.length) +
                         (d.span.length == 1 ? " byte" : " bytes");
  switch (d.span.kind) {
    case HistoryDamageKind::kDamaged: return where + "damaged bytes at " + at + ") hold no readable record";
    case HistoryDamageKind::kCut:
      return where + "a record cut short at " + at + "): an append that did not finish";
    case HistoryDamageKind::kUnknown: return where + "the record at " + at + ") is whole but of a kind this kmd cannot read";
  }
  // Only a kind outside the enumerators gets here; the warning then names just the file.
  return where;
}

}  // namespace

int RunHistory(const HistoryArgs& args) {
  std::string dir;
  if (const int r = DirArg(args.menuDir, "MENU_DIR", &dir); r != kExitOk) return r;
  HistoryLog log;
  std::string failed;
  if (const int r = ReadHistory(dir, &log, &failed); r != 0) {
    // An oversized file gets its own message. The limit is shown in whole MiB, rounded down by the
    // integer division.
    if (r == kHistoryTooLarge) {
      return Fail(kExitFailed, "cannot read " + Utf8(failed) + ": it is larger than any history grows (" +
                                   std::to_string(kMaxHistoryFileRead / (1024 * 1024)) + " MiB)");
    }
    return Fail(kExitFailed, ReadFailureText({failed, r}));
  }
  // Fail's return is ignored, so a damaged span warns and the command goes on.
  for (const HistoryDamage& d : log.damaged) Fail(kExitOk, "warning: " + DamageText(dir, d));
  std::reverse(log.records.begin(), log.records.end());
  // A zero or negative --newest shows every record.
  if (args.newest > 0 && log.records.size() > static_cast<std::size_t>(args.newest)) {
    log.records.resize(static_cast<std::size_t>(args.newest));
  }
  if (args.json) {
    nlohmann::json out = nlohmann::json::array();
    for (const HistoryEntry& e : log.records) out.push_back(RecordJson(e));
    // Indent 2, with ensure_ascii off. The replace handler puts U+FFFD in place of invalid UTF-8
    // instead of letting dump throw.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return kExitOk;
  }
  // Only the text form says "no history"; the JSON form above prints an empty array.
  if (log.records.empty()) {
    std::printf("no history\n");
    return kExitOk;
  }
  for (const HistoryEntry& e : log.records) std::printf("%s\n", RecordLine(e.record).c_str());
  return kExitOk;
}

}  // namespace quarvel::kmd
