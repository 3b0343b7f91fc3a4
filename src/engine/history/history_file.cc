#include "engine/history/history_file.h"

#include "fileio/fileio.h"
#include "platform/platform.h"

namespace quarvel {

namespace {

// Closes a descriptor on every path out.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) Host().Close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  // Closes it now: 0, or -1 when the close failed (a written file's last bytes may be lost).
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return FileCloseWritten(fd) == 0 ? 0 : -1;
  }

 private:
  int fd_;
};

// The whole file at `path`: 0; kPlatformNotFound when nothing has the name; another code.
int ReadWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  const int fd = Host().Open(path, OpenMode::kRead);
  if (fd < 0) return fd;
  FdGuard guard(fd);
  const std::int64_t size = Host().Size(fd);
  if (size < 0) return kPlatformFailed;
  if (size > kMaxHistoryFileRead) return kHistoryTooLarge;
  bytes->resize(static_cast<std::size_t>(size));
  if (size > 0 && Host().Read(fd, bytes->data(), bytes->size()) != static_cast<long>(bytes->size())) {
    return kPlatformFailed;
  }
  return 0;
}

// Adds the records and damaged spans of one file to `log`.
int ReadOneFile(const std::string& menuDir, const char* name, HistoryLog* log) {
  std::string bytes;
  const int r = ReadWholeFile(menuDir + name, &bytes);
  if (r == kPlatformNotFound) return 0;
  if (r != 0) return r;
  std::vector<ScannedRecord> records;
  std::vector<HistorySpan> damaged;
  ScanHistoryBytes(bytes, &records, &damaged);
  for (ScannedRecord& s : records) log->records.push_back({std::move(s.record), name, s.offset});
  for (const HistorySpan& span : damaged) log->damaged.push_back({name, span});
  return 0;
}

// The identity of the older file, or that there is none: a rotation changes it.
struct OlderFileLook {
  int result = 0;
  FileId id;
  bool operator==(const OlderFileLook& o) const { return result == o.result && (result != 0 || id == o.id); }
};

OlderFileLook LookAtOlderFile(const std::string& menuDir) {
  OlderFileLook look;
  look.result = Host().IdentifyName(menuDir + kOlderHistoryName, &look.id);
  return look;
}

// The current file becomes the older one in one step, replacing it; then the directory is flushed,
// so that the rename is on the disk before a new current file can be. False when the rename failed
// (both files stay as they were) or its flush did.
bool RotateHistory(const std::string& menuDir) {
  if (Host().ReplaceFile(menuDir + kHistoryName, menuDir + kOlderHistoryName) != 0) return false;
  return Host().FlushDir(menuDir) == 0;
}

}  // namespace

HistoryAppend AppendHistoryRecord(const std::string& menuDir, const std::string& framed) {
  HistoryRecord record;
  if (!DecodeHistoryRecord(framed, &record)) return HistoryAppend::kNotARecord;
  const std::string path = menuDir + kHistoryName;
  std::uint32_t attrs = 0;
  const int found = Host().GetAttributes(path, &attrs);
  if (found == 0 && (attrs & (kAttrLink | kAttrDirectory)) != 0) return HistoryAppend::kFailed;
  if (found == 0) {
    FileId id;
    if (Host().IdentifyName(path, &id) == 0 && id.size > 0 &&
        static_cast<std::int64_t>(id.size + framed.size()) > kHistoryFileLimit) {
      RotateHistory(menuDir);  // a failure leaves the pair as it was, and the next append tries again
    }
  }
  // A missing file is made here, and its name flushed after the write.
  const bool missing = Host().GetAttributes(path, &attrs) == kPlatformNotFound;
  const int fd = Host().Open(path, missing ? OpenMode::kCreateNew : OpenMode::kReadWriteCreate);
  if (fd < 0) return HistoryAppend::kFailed;
  FdGuard guard(fd);
  // One write of the whole frame at the end: a crash in the middle leaves a cut frame, never a
  // record that reads as whole with bytes of another.
  const std::int64_t end = Host().Size(fd);
  if (end < 0 || FileSeek(fd, end) != end) return HistoryAppend::kFailed;
  if (FileWrite(fd, framed.data(), framed.size()) != static_cast<long>(framed.size())) return HistoryAppend::kFailed;
  if (FileFlush(fd) != 0 || guard.Close() != 0) return HistoryAppend::kFailed;
  if (missing && Host().FlushDir(menuDir) != 0) return HistoryAppend::kFailed;
  return HistoryAppend::kAppended;
}

HistoryAppend AppendHistoryRecordOnce(const std::string& menuDir, const std::string& framed) {
  HistoryRecord record;
  if (!DecodeHistoryRecord(framed, &record)) return HistoryAppend::kNotARecord;
  bool found = false;
  if (HasHistoryRecord(menuDir, record.id, &found) != 0) return HistoryAppend::kFailed;
  if (found) return HistoryAppend::kAlreadyThere;
  return AppendHistoryRecord(menuDir, framed);
}

int ReadHistory(const std::string& menuDir, HistoryLog* log, std::string* failedFile) {
  // Read the older file first: a rotation between the two reads would show the records that it moved
  // in neither; one that replaced the older file meanwhile is seen by its identity, and both are read
  // again.
  constexpr int kTries = 3;
  int result = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    *log = {};
    const OlderFileLook before = LookAtOlderFile(menuDir);
    const char* failed = kOlderHistoryName;
    result = ReadOneFile(menuDir, kOlderHistoryName, log);
    if (result == 0) {
      failed = kHistoryName;
      result = ReadOneFile(menuDir, kHistoryName, log);
    }
    if (result != 0) {
      *log = {};
      if (failedFile != nullptr) *failedFile = menuDir + failed;
    }
    if (LookAtOlderFile(menuDir) == before) break;
  }
  return result;
}

int HasHistoryRecord(const std::string& menuDir, const HistoryId& id, bool* found) {
  *found = false;
  HistoryLog log;
  if (const int r = ReadHistory(menuDir, &log); r != 0) return r;
  for (const HistoryEntry& e : log.records) {
    if (e.record.id == id) *found = true;
  }
  return 0;
}

}  // namespace quarvel
