/*
 * Feeds RangeDigests the byte ranges of a work file as it grows. The constructor queues everything
 * from offset 0 to the current position, each BlockWritten queues the span since the previous end,
 * and Finish collects one digest per range, building and appending the seal from them.
 */
#include "engine/diff/seal_writer.h"

#include "fileio/fileio.h"

namespace quarvel {

SealWriter::SealWriter(const std::string& work, int fd)
    : digests_(std::make_unique<RangeDigests>(work)), end_(FileTell(fd)) {
  if (end_ >= 0) digests_->Add(0, static_cast<std::uint64_t>(end_));
}

bool SealWriter::BlockWritten(int fd) {
  const std::int64_t end = FileTell(fd);
  // Once a position is lost, end_ stays -1, so every later block and Finish fail.
  if (end_ < 0 || end < end_) {
    end_ = -1;
    return false;
  }
  digests_->Add(static_cast<std::uint64_t>(end_), static_cast<std::uint64_t>(end - end_));
  end_ = end;
  return true;
}

bool SealWriter::Finish(int fd, std::vector<EntryBase> bases, std::string* written) {
  std::vector<Sha256Digest> got;
  const bool digested = end_ >= 0 && digests_->Finish(&got) && got.size() == bases.size() + 1;
  digests_.reset();
  if (!digested) return false;
  DiffSeal seal;
  seal.head = got[0];
  seal.blocks.assign(got.begin() + 1, got.end());
  seal.bases = std::move(bases);
  const std::string trailer = EncodeSeal(seal);
  FileWrite(fd, trailer.data(), trailer.size());
  if (written != nullptr) *written = trailer;
  return FileErrorFlags == 0;
}

void SealWriter::Abandon() { digests_.reset(); }

}  // namespace quarvel
