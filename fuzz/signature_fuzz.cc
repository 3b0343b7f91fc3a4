// The signature record and its trusted comment on any bytes: neither reader may crash or read past
// its input; a record that decodes encodes back to exactly its bytes, and a comment that parses is
// exactly the text its facts make.
#include "engine/diff/signature_record.h"
#include "fuzz_input.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SignatureRecord record;
  if (DecodeSignatureRecord(bytes, &record)) {
    if (EncodeSignatureRecord(record) != bytes) fuzz::Finding("a record that does not encode back to its bytes");
    if (!TrustedCommentFits(record.trustedComment)) fuzz::Finding("a decoded record with a comment that does not fit");
  }
  SignedBy by;
  if (ParseTrustedComment(bytes, &by) && TrustedCommentOf(by) != bytes) {
    fuzz::Finding("a trusted comment that parses but is not the one spelling of its facts");
  }
  return 0;
}
