// The profile file as its lines: values found where the user wrote them, and
// edits that change only the lines they concern, so that comments, unknown lines,
// the spelling of names and the order survive. Platform sources only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "[name]" lines open groups (applications); "key=value" lines inside a group are
// its entries. A value is the text after the first "=", without the blanks around
// it, exactly as written otherwise: no quoting, no escapes, no comments after it.
// Lines before the first group, blank lines, lines starting with ";" or "#" and
// lines without "=" belong to no entry and are kept as they are. "%XX" in a name
// stands for the byte XX (so "[Printer%20Ports]" and "[Printer Ports]" are one
// group). Where a key is written twice, the last one counts.
class ProfileText {
 public:
  explicit ProfileText(std::string text = {});

  const std::string& Text() const { return text_; }

  std::optional<std::string_view> Find(std::string_view app, std::string_view key) const;
  // Replaces the value where the key stands, or adds the entry at the end of its
  // group, or the group at the end of the text. value is written as it is: it
  // must hold no line break.
  void Set(std::string_view app, std::string_view key, std::string_view value);
  // Every line of the key in the groups of app.
  void Remove(std::string_view app, std::string_view key);
  // Every group of that name, from its "[" line to the next group.
  void RemoveGroup(std::string_view app);

 private:
  struct Group {
    std::string name;
    std::size_t header;  // where the "[" line begins
    std::size_t body;    // where the line after it begins
    std::size_t end;     // where the next group begins, or the end
  };
  struct Entry {
    std::size_t line;   // where the line begins
    std::size_t next;   // where the next line begins
    std::size_t value;  // where the value begins
    std::size_t valueEnd;
  };

  void Index();
  std::vector<Entry> EntriesOf(std::string_view app, std::string_view key) const;
  // Removes the byte ranges [begin, end), given in order.
  void Cut(const std::vector<std::pair<std::size_t, std::size_t>>& ranges);
  std::string LineEnd() const;

  std::string text_;
  std::vector<Group> groups_;
};

// A name as it is written in a group or key line: bytes that would read as
// something else there become "%XX".
std::string WrittenGroupName(std::string_view name);
std::string WrittenKeyName(std::string_view name);

// Binary values are written as "@ByteArray(...)" with C-like escapes, in double
// quotes when they hold ";", "," or "=", as profiles of earlier versions hold
// them; DecodeBinaryValue reads that form back and fails on any other text.
std::string EncodeBinaryValue(std::string_view bytes);
bool DecodeBinaryValue(std::string_view written, std::string* bytes);

// A text value as written: the text itself where it reads back unchanged, else
// the binary form of the text and a terminating zero.
std::string EncodeTextValue(std::string_view text);

}  // namespace platform
