#pragma once
// The items the programs write to the screen (Console::put_text) and to the printer
// (PrinterStream::printer_put): text, numbers in display form, blanks and tabs.

#include <string>
#include <string_view>

namespace qvlox {

// `spaces(n)`: n blanks.
struct Spaces {
  int count;
};
inline Spaces spaces(int count) {
  return Spaces{count};
}

// `tab_to(column)`: blanks up to the column; a line end first when already past it.
struct TabTo {
  int column;
};
inline TabTo tab_to(int column) {
  return TabTo{column};
}

// One item of put_text or printer_put: text (code page 437 bytes), a number in display form,
// spaces or a tab.
class Item {
 public:
  enum class Kind { text, number, spaces, tab };
  Item(const char* text) : kind_(Kind::text), text_(text) {}
  Item(std::string_view text) : kind_(Kind::text), text_(text) {}
  Item(const std::string& text) : kind_(Kind::text), text_(text) {}
  Item(float number) : kind_(Kind::number), number_(number) {}
  Item(double number) : kind_(Kind::number), number_(static_cast<float>(number)) {}
  Item(int number) : kind_(Kind::number), number_(static_cast<float>(number)) {}
  Item(Spaces s) : kind_(Kind::spaces), count_(s.count) {}
  Item(TabTo t) : kind_(Kind::tab), count_(t.column) {}

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  float number() const { return number_; }
  int count() const { return count_; }

 private:
  Kind kind_;
  std::string_view text_;
  float number_ = 0;
  int count_ = 0;
};

}  // namespace qvlox
