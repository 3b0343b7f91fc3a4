// What minisign's three kinds of file share: lines, comment lines and the key id. A file is text of
// LF- or CRLF-ended lines; the last line may lack its end, and blank lines after the last one count
// for nothing. Comments are bytes (CP932 where we write them); minisign neither reads nor converts them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

// The key id: 8 random bytes that a key pair and its signatures carry.
using MinisignKeyId = std::array<std::uint8_t, 8>;

constexpr char kUntrustedCommentPrefix[] = "untrusted comment: ";
constexpr char kTrustedCommentPrefix[] = "trusted comment: ";

// The longest comment we read or write, in bytes after its prefix: minisign's own limit for the one
// line of a comment is about as long, and a trusted comment is signed and stored with every signature.
constexpr std::size_t kMaxCommentSize = 1024;
// The longest file of a key or a signature we read: its lines at their longest, and some slack.
constexpr std::size_t kMaxMinisignFileSize = 4096;

// Splits `text` into its lines, without their ends (LF, or CR LF), and without the blank lines at its
// end. False for text longer than kMaxMinisignFileSize or with more than `max_lines` lines.
bool SplitMinisignLines(const std::string& text, std::size_t max_lines, std::vector<std::string>* lines);

// True when `line` is `prefix` then a comment (which `comment` receives) that fits in a line:
// at most kMaxCommentSize bytes, no CR, no LF, no NUL.
bool ReadCommentLine(const std::string& line, const char* prefix, std::string* comment);
// True when `comment` may stand in a comment line (the rule above).
bool IsOneLineComment(const std::string& comment);

// The key id as minisign prints it: the 8 bytes as one little-endian number, 16 upper-case hex digits.
std::string KeyIdHex(const MinisignKeyId& id);

}  // namespace quarvel
