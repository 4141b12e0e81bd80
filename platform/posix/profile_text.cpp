// The profile's lines: one pass finds the groups; a lookup reads the lines of
// its group only; an edit replaces, adds or removes whole lines or one value.
#include "platform/posix/profile_text.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::string_view BINARY_OPEN = "@ByteArray(";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The result is still a view into the caller's storage, and EntriesOf depends on that to turn a
// value's pointer into an offset. All-blank text ends as an empty view placed just after the
// blanks.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Three bytes are enough because the caller reads four hex digits, so code is at most 0xFFFF. For
// example 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string* out, unsigned code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// "%XX" is a byte; "%UXXXX" a character, as earlier versions wrote names outside
// Latin-1. Any other "%" is itself.
std::string UnescapedName(std::string_view written) {
  if (written.find('%') == std::string_view::npos) return std::string(written);
  std::string name;
  name.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    char c = written[i];
    // The bound makes sure all four digits lie inside the name. "%U" with fewer than four hex
    // digits after it falls through, and since "U" is no hex digit the "%" is then copied as
    // itself.
    if (c == '%' && i + 5 < written.size() && written[i + 1] == 'U') {
      unsigned code = 0;
      bool hex = true;
      for (std::size_t j = i + 2; j < i + 6; ++j) {
        int digit = HexValue(written[j]);
        if (digit < 0) hex = false;
        code = code * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
      }
      if (hex) {
        AppendUtf8(&name, code);
        // Skips the "U" and the four digits; the loop's own step takes the "%".
        i += 5;
        continue;
      }
    }
    if (c == '%' && i + 2 < written.size()) {
      int high = HexValue(written[i + 1]), low = HexValue(written[i + 2]);
      if (high >= 0 && low >= 0) {
        name += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    name += c;
  }
  return name;
}

void AppendEscapedByte(std::string* out, unsigned char byte) {
  static const char digits[] = "0123456789ABCDEF";
  *out += '%';
  *out += digits[byte >> 4];
  *out += digits[byte & 0xF];
}

// special: the bytes that would read as something else anywhere in the name;
// leading: those that would at its start.
std::string WrittenName(std::string_view name, const char* special, const char* leading) {
  std::string written;
  written.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A blank at either end of a key would be trimmed away on reading, so it is escaped there,
    // while inner blanks stay readable: " a b" becomes "%20a b".
    bool edge = (i == 0 || i + 1 == name.size()) && IsBlank(static_cast<char>(c));
    // "%" must be escaped itself, or a name that holds "%41" would read back as "A". The control
    // test has to come before strchr, which would find a zero byte in any set, as its terminator.
    if (c < 0x20 || c == 0x7F || c == '%' || edge || std::strchr(special, c) ||
        (i == 0 && std::strchr(leading, c)))
      AppendEscapedByte(&written, c);
    else
      written += static_cast<char>(c);
  }
  return written;
}

// One line of the text: where it begins, where its content ends (before "\r\n"
// or "\n") and where the next begins; lines end at limit at the latest.
struct Line {
  std::size_t begin;
  std::size_t contentEnd;
  std::size_t next;
};

// begin must not lie past limit. With "a=1\r\n" at 0 the content ends at 3 and the next line
// begins at 5. A "\r" that ends the text with no "\n" after it is left out of the content too.
Line LineAt(const std::string& text, std::size_t begin, std::size_t limit) {
  const char* base = text.data();
  const char* newline = static_cast<const char*>(std::memchr(base + begin, '\n', limit - begin));
  std::size_t next = newline ? static_cast<std::size_t>(newline - base) + 1 : limit;
  std::size_t contentEnd = newline ? next - 1 : next;
  if (contentEnd > begin && base[contentEnd - 1] == '\r') --contentEnd;
  return Line{begin, contentEnd, next};
}

std::string_view ContentOf(const std::string& text, const Line& line) {
  return std::string_view(text).substr(line.begin, line.contentEnd - line.begin);
}

// A line that gives an entry or a group, not a blank or a comment.
bool Meaningful(std::string_view content) {
  std::string_view trimmed = Trimmed(content);
  return !trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#';
}

}  // namespace

ProfileText::ProfileText(std::string text) : text_(std::move(text)) {
  Index();
}

// Groups are kept as offsets into text_, so this has to run again after each edit; until then the
// offsets describe the old text.
void ProfileText::Index() {
  groups_.clear();
  for (std::size_t begin = 0; begin < text_.size();) {
    Line line = LineAt(text_, begin, text_.size());
    std::string_view content = ContentOf(text_, line);
    std::size_t open = content.find_first_not_of(" \t");
    bool opens = open != std::string_view::npos && content[open] == '[';
    // The first "]" closes the name, and whatever follows it on the line is ignored. A "[" line
    // without "]" opens nothing and stays in the body of the group before it.
    std::size_t close = opens ? content.find(']', open) : std::string_view::npos;
    if (close != std::string_view::npos) {
      if (!groups_.empty()) groups_.back().end = line.begin;
      // The end is set to the end of the text for now and is shortened when the next header turns
      // up. Blanks inside the brackets belong to the name.
      groups_.push_back(Group{UnescapedName(content.substr(open + 1, close - open - 1)), line.begin,
                              line.next, text_.size()});
    }
    begin = line.next;
  }
}

// Walks all groups of that name in text order, so the last element is the entry that counts and
// the line ranges come out ascending, as Cut needs them.
std::vector<ProfileText::Entry> ProfileText::EntriesOf(std::string_view app,
                                                       std::string_view key) const {
  std::vector<Entry> entries;
  for (const Group& group : groups_) {
    if (group.name != app) continue;
    for (std::size_t begin = group.body; begin < group.end;) {
      Line line = LineAt(text_, begin, group.end);
      std::string_view content = ContentOf(text_, line);
      std::size_t equals = content.find('=');
      if (equals != std::string_view::npos && Meaningful(content)) {
        std::string_view written = Trimmed(content.substr(0, equals));
        // Only a name with "%" needs a decoded copy; others are compared in place. Both ways are
        // case-sensitive.
        bool same = written.find('%') == std::string_view::npos ? written == key
                                                                : UnescapedName(written) == key;
        if (same) {
          std::string_view value = Trimmed(content.substr(equals + 1));
          // Works for an empty value as well: the view then points just past the "=" and its
          // blanks, which is where Set inserts. In "[g]\nk = v\n" the line begins at 4, the value
          // spans 8 to 9 and the next line begins at 10.
          std::size_t valueAt = static_cast<std::size_t>(value.data() - text_.data());
          entries.push_back(Entry{line.begin, line.next, valueAt, valueAt + value.size()});
        }
      }
      begin = line.next;
    }
  }
  return entries;
}

// The view points into text_, so it is good only until the next edit. A key with nothing after its
// "=" gives an empty view, not nullopt.
std::optional<std::string_view> ProfileText::Find(std::string_view app,
                                                  std::string_view key) const {
  std::vector<Entry> entries = EntriesOf(app, key);
  if (entries.empty()) return std::nullopt;
  const Entry& last = entries.back();
  return std::string_view(text_).substr(last.value, last.valueEnd - last.value);
}

// The first line break decides for the whole text; a text without one gets "\n".
std::string ProfileText::LineEnd() const {
  std::size_t newline = text_.find('\n');
  return newline != std::string::npos && newline > 0 && text_[newline - 1] == '\r' ? "\r\n" : "\n";
}

void ProfileText::Set(std::string_view app, std::string_view key, std::string_view value) {
  std::vector<Entry> entries = EntriesOf(app, key);
  if (!entries.empty()) {
    const Entry& last = entries.back();
    // Only the last duplicate is changed, since that is the one Find reads. The key's spelling and
    // the blanks around the value stay as they were.
    text_.replace(last.value, last.valueEnd - last.value, value);
    Index();
    return;
  }
  // Taken before text_ is touched, so that an appended break cannot influence the choice.
  std::string lineEnd = LineEnd();
  std::string line = WrittenKeyName(key) + "=" + std::string(value) + lineEnd;
  const Group* home = nullptr;
  // No break at the first hit: of several groups with this name the last one gets the entry.
  for (const Group& group : groups_)
    if (group.name == app) home = &group;
  if (home) {
    // After the group's last entry, so that a comment above the next group stays
    // with that group.
    std::size_t at = home->body;
    // In "[a]\nx=1\n\n; note\n[b]\n" the place moves from 4 to 8, ahead of the blank line and the
    // comment. A group without meaningful lines gets the entry right below its header.
    for (std::size_t begin = home->body; begin < home->end;) {
      Line next = LineAt(text_, begin, home->end);
      if (Meaningful(ContentOf(text_, next))) at = next.next;
      begin = next.next;
    }
    // The line before may be the text's last and lack a break; without this "[a]" would turn into
    // "[a]k=1".
    if (at > 0 && text_[at - 1] != '\n') line = lineEnd + line;
    text_.insert(at, line);
  } else {
    if (!text_.empty() && text_.back() != '\n') text_ += lineEnd;
    // A blank line between groups, as the user likely keeps them.
    if (!text_.empty()) {
      // The text ends in "\n" here, so the search starts one byte before it to find where the last
      // line begins. For "[a]\nx=1\n" it finds the break at 3 and the line begins at 4. A text of
      // just "\n" makes the subtraction wrap, which the size test below catches.
      std::size_t lastLine = text_.rfind('\n', text_.size() - 2);
      lastLine = lastLine == std::string::npos || text_.size() < 2 ? 0 : lastLine + 1;
      if (!Trimmed(ContentOf(text_, LineAt(text_, lastLine, text_.size()))).empty())
        text_ += lineEnd;
    }
    text_ += "[" + WrittenGroupName(app) + "]" + lineEnd + line;
  }
  Index();
}

// Ranges must be ascending and must not overlap, as each kept piece runs from the end of one range
// to the start of the next. All offsets refer to the text before the cut, so the caller collects
// them first and cuts once.
void ProfileText::Cut(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
  if (ranges.empty()) return;
  std::string kept;
  kept.reserve(text_.size());
  std::size_t from = 0;
  for (const auto& [begin, end] : ranges) {
    kept.append(text_, from, begin - from);
    from = end;
  }
  kept.append(text_, from, std::string::npos);
  text_ = std::move(kept);
  Index();
}

// Duplicates go together; with only the last one removed, an earlier line would start to count.
void ProfileText::Remove(std::string_view app, std::string_view key) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const Entry& entry : EntriesOf(app, key)) ranges.emplace_back(entry.line, entry.next);
  Cut(ranges);
}

// A group reaches to the next header, so comments and blank lines standing above that header are
// removed as well.
void ProfileText::RemoveGroup(std::string_view app) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const Group& group : groups_)
    if (group.name == app) ranges.emplace_back(group.header, group.end);
  Cut(ranges);
}

std::string WrittenGroupName(std::string_view name) {
  return WrittenName(name, "[]\\/", "");
}

std::string WrittenKeyName(std::string_view name) {
  // "=" would end the key wherever it stands, whereas "[", ";" and "#" change what the line is
  // only at its start: "#b" becomes "%23b" but "a#b" stays.
  return WrittenName(name, "=\\/", "[;#");
}

std::string EncodeBinaryValue(std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string written(BINARY_OPEN);
  bool quoted = false;
  // A hexadecimal escape takes every hex digit after it, so a digit right after
  // one is escaped too.
  bool afterHex = false;
  auto appendHex = [&](unsigned char c) {
    written += "\\x";
    if (c >= 0x10) written += hex[c >> 4];
    written += hex[c & 0xF];
    afterHex = true;
  };
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == ';' || c == ',' || c == '=') quoted = true;
    // The bytes 01 61 67 become "\x1\x61g": "a" is a hex digit and would be drawn into the first
    // escape, "g" is not. A "5" after a zero byte becomes "\0\x35", since "\05" would read as the
    // single byte 5.
    if (afterHex && HexValue(byte) >= 0) {
      appendHex(c);
      continue;
    }
    afterHex = false;
    switch (c) {
      case '\0':
        written += "\\0";
        afterHex = true;  // an octal escape takes the digits after it as well
        break;
      case '\a':
        written += "\\a";
        break;
      case '\b':
        written += "\\b";
        break;
      case '\f':
        written += "\\f";
        break;
      case '\n':
        written += "\\n";
        break;
      case '\r':
        written += "\\r";
        break;
      case '\t':
        written += "\\t";
        break;
      case '\v':
        written += "\\v";
        break;
      case '"':
      case '\\':
        written += '\\';
        written += byte;
        break;
      default:
        // Bytes outside printable ASCII are written in hex, so the UTF-8 pair C3 A9 becomes
        // "\xc3\xa9".
        if (c < 0x20 || c >= 0x7F)
          appendHex(c);
        else
          written += byte;
    }
  }
  written += ')';
  return quoted ? "\"" + written + "\"" : written;
}

bool DecodeBinaryValue(std::string_view written, std::string* bytes) {
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
    written = written.substr(1, written.size() - 2);
  // The least size is the opening plus ")", so "@ByteArray()" succeeds with no bytes. On this
  // failure bytes is left untouched. Only the final ")" closes; others in the body are ordinary
  // characters.
  if (written.size() < BINARY_OPEN.size() + 1 ||
      written.substr(0, BINARY_OPEN.size()) != BINARY_OPEN || written.back() != ')')
    return false;
  std::string_view body =
      written.substr(BINARY_OPEN.size(), written.size() - BINARY_OPEN.size() - 1);
  bytes->clear();
  bytes->reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    // A backslash that ends the body has nothing to escape and is kept as a character.
    if (c != '\\' || i + 1 == body.size()) {
      *bytes += c;
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'a':
        *bytes += '\a';
        break;
      case 'b':
        *bytes += '\b';
        break;
      case 'f':
        *bytes += '\f';
        break;
      case 'n':
        *bytes += '\n';
        break;
      case 'r':
        *bytes += '\r';
        break;
      case 't':
        *bytes += '\t';
        break;
      case 'v':
        *bytes += '\v';
        break;
      case 'x': {
        unsigned value = 0;
        // Takes as many hex digits as follow and keeps the low byte, so "\x141" gives 0x41. This
        // is why the encoder escapes a hex digit after such an escape.
        while (i + 1 < body.size() && HexValue(body[i + 1]) >= 0)
          value = value * 16 + static_cast<unsigned>(HexValue(body[++i]));
        *bytes += static_cast<char>(value & 0xFF);
        break;
      }
      default:
        // Octal runs have no length limit either: "\101" gives 1, 8, then 65, which is "A".
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          while (i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7')
            value = value * 8 + static_cast<unsigned>(body[++i] - '0');
          *bytes += static_cast<char>(value & 0xFF);
        } else {
          *bytes += e;  // \" \\ \' \? and anything unknown stand for the character
        }
    }
  }
  return true;
}

std::string EncodeTextValue(std::string_view text) {
  std::string ignored;
  // The set's length is given because it holds a zero byte, which would otherwise end it. Edge
  // blanks would be lost to trimming, and text that already looks like a binary value would be
  // decoded on reading, so both take the binary form: " a" becomes "@ByteArray( a\0)".
  bool asWritten = text.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos &&
                   Trimmed(text).size() == text.size() && !DecodeBinaryValue(text, &ignored);
  if (asWritten) return std::string(text);
  std::string bytes(text);
  bytes += '\0';
  return EncodeBinaryValue(bytes);
}

}  // namespace platform
