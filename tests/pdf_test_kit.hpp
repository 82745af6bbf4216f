#pragma once
// Reading a PDF back with the poppler tools (pdfinfo, pdftotext), and the text a printout
// shows on paper, page by page, to compare with it.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/paper.hpp"
#include "shared/cp437.hpp"
#include "tests/processes.hpp"

namespace qvlox::testing {

// A new empty folder, removed with all it holds at the end.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvlox-pdf-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A PDF printer target in a test's own process finds its converter qvlox-prn2pdf on PATH, as
// an installed one is: the test program is not in the build folder beside it.
inline void put_pdf_converter_on_path() {
  const char* path = std::getenv("PATH");
  const std::string folder = QVLOX_BINARY_DIR;
  if (path != nullptr && std::string_view(path).starts_with(folder + ":")) return;
  setenv("PATH", (folder + ":" + (path != nullptr ? path : "")).c_str(), 1);
}

// One line of pdfinfo's answer ("Pages", "Page size"), its value without the padding.
inline std::string pdf_info(const std::filesystem::path& pdf, std::string_view field) {
  const CommandResult info = run_command("pdfinfo " + quoted(pdf) + " 2>&1");
  EXPECT_EQ(info.status, 0) << info.out;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(std::string(field) + ":", 0) == 0) {
      return line.substr(line.find_first_not_of(' ', field.size() + 1));
    }
  }
  ADD_FAILURE() << "pdfinfo gives no " << field << ":\n" << info.out;
  return {};
}

inline int pdf_page_count(const std::filesystem::path& pdf) {
  return std::stoi("0" + pdf_info(pdf, "Pages"));
}

// The width of a column on the paper: 80 columns between margins of 5.
inline constexpr int kMarginColumns = 5;
inline double column_width(Paper paper) {
  return paper_size(paper).width / (80 + 2 * kMarginColumns);
}

// Drops trailing blanks from every line and the empty lines at the end.
inline std::string trim_lines(std::string_view text) {
  std::string out;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  while (out.ends_with("\n\n")) out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

// The text of each page as pdftotext lays it out on a grid of the paper's columns: every word
// at the column where it starts, the left margin taken off.
inline std::vector<std::string> pdf_page_texts(const std::filesystem::path& pdf, Paper paper) {
  const double pitch = column_width(paper);
  const CommandResult text = run_command("pdftotext -layout -fixed " + std::to_string(pitch) + " " +
                                         quoted(pdf) + " - 2>&1");
  EXPECT_EQ(text.status, 0) << text.out;
  const std::size_t margin = kMarginColumns;
  std::vector<std::string> pages;
  std::size_t from = 0;
  for (std::size_t feed; (feed = text.out.find('\f', from)) != std::string::npos; from = feed + 1) {
    std::string page;
    std::istringstream lines(text.out.substr(from, feed - from));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) {
        EXPECT_GE(first, margin) << "printed in the margin: " << line;
      }
      page += (line.size() > margin ? line.substr(margin) : std::string()) + "\n";
    }
    pages.push_back(trim_lines(page));
  }
  return pages;
}

// What each page of a printout shows, laid out as pdf_page_texts reads a PDF: every word at
// the column where the printer starts it (a double-width character takes two columns), its
// characters one after the other. Control codes print nothing; CR LF ends a line, FF a page.
inline std::vector<std::string> printout_page_texts(std::string_view printout) {
  std::vector<std::string> pages;
  std::string page;
  std::string line;
  int column = 0;
  bool wide = false;
  bool in_word = false;
  bool escape = false;
  const auto end_line = [&] {
    page += cp437_to_utf8(line) + "\n";
    line.clear();
    column = 0;
    wide = false;
    in_word = false;
  };
  for (const char ch : printout) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (escape) {
      escape = false;
    } else if (byte == 27) {
      escape = true;
    } else if (byte == 14) {
      wide = true;
    } else if (byte == '\n') {
      end_line();
    } else if (byte == '\f') {
      if (!line.empty()) end_line();
      pages.push_back(trim_lines(page));
      page.clear();
      column = 0;
      wide = false;
    } else if (byte == ' ') {
      column += wide ? 2 : 1;
      in_word = false;
    } else if (byte > ' ') {
      if (!in_word && static_cast<int>(line.size()) < column) {
        line.resize(static_cast<std::size_t>(column), ' ');
      }
      line += ch;
      column += wide ? 2 : 1;
      in_word = true;
    }
  }
  if (!line.empty()) end_line();
  if (!page.empty()) pages.push_back(trim_lines(page));
  return pages;
}

// A word pdftotext finds, with its box in points from the page's top left corner.
struct PdfWord {
  std::string text;
  double x_min, y_min, x_max, y_max;
};

// The number in attribute `name="..."` of the tag that starts at `tag`.
inline double attribute(const std::string& html, std::size_t tag, const std::string& name) {
  const std::size_t at = html.find(name + "=\"", tag);
  return at == std::string::npos ? 0 : std::stod(html.substr(at + name.size() + 2));
}

inline std::vector<PdfWord> pdf_words(const std::filesystem::path& pdf, int page) {
  const std::string n = std::to_string(page);
  const CommandResult html =
      run_command("pdftotext -bbox -f " + n + " -l " + n + " " + quoted(pdf) + " - 2>&1");
  EXPECT_EQ(html.status, 0) << html.out;
  std::vector<PdfWord> words;
  for (std::size_t tag = html.out.find("<word "); tag != std::string::npos;
       tag = html.out.find("<word ", tag + 1)) {
    const std::size_t text = html.out.find('>', tag) + 1;
    words.push_back(PdfWord{html.out.substr(text, html.out.find("</word>", text) - text),
                            attribute(html.out, tag, "xMin"), attribute(html.out, tag, "yMin"),
                            attribute(html.out, tag, "xMax"), attribute(html.out, tag, "yMax")});
  }
  return words;
}

}  // namespace qvlox::testing
