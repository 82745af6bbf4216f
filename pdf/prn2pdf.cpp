// qvlox-prn2pdf: a captured printout (printer bytes, such as PRINTER.PRN) as a PDF.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "output/output_file.hpp"
#include "output/paper.hpp"
#include "pdf/printout_pdf.hpp"
#include "pdf/summary_pdf.hpp"
#include "platform/file_handle.hpp"
#include "platform/options.hpp"
#include "platform/output_guard.hpp"
#include "shared/untrusted_text.hpp"
#include "shared/version.hpp"

namespace {

// --help's text, for the program started as `name`.
std::string usage(const std::string& name) {
  return "Usage: " + name +
         " [--paper letter|a4] [--summary] IN OUT\n"
         "\n"
         "Writes the printout IN (the bytes sent to the printer, such as PRINTER.PRN) as the PDF\n"
         "OUT: one page per printed page, 80 columns, double width and box characters as printed.\n"
         "IN - reads standard input; OUT - writes standard output.\n"
         "\n"
         "  --paper letter|a4  the paper size (default letter)\n"
         "  --summary          IN is a contest summary as qvlox-reporter --summary hands it over\n"
         "  --help             show this text and exit\n"
         "  --version          show the version and exit\n"
         "\n" +
         std::string(qvlox::kReportBugs);
}

// Bad arguments: the message, where to find help, and status 2.
int usage_error(const std::string& name, const std::string& message) {
  std::cerr << name << ": " << message << "\nTry '" << name << " --help'.\n";
  return 2;
}

// Hands the bytes of the file `path` (standard input for "-") to `take` as they are read;
// false when they cannot all be read, and `error` says why.
bool read_file(const std::string& path, const std::function<void(std::string_view)>& take,
               std::string& error) {
  const bool standard_input = path == "-";
  const int fd =
      standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const qvlox::FileHandle closing(standard_input ? -1 : fd);
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

// Whether `out` is the file `in` itself (the same device and inode), through links or not.
bool is_same_file(const std::string& in, const std::string& out) {
  struct stat a {};
  struct stat b {};
  // A path that stat cannot reach, such as an OUT not made yet, counts as different; "-" is not
  // compared as a path.
  return in != "-" && out != "-" && ::stat(in.c_str(), &a) == 0 && ::stat(out.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the PDF may not be written at `out`: it would be a log's data file. That of a drive or
// peer folder the environment gives (QVLOX_HOME and its defaults, QVLOX_DRIVE_A to
// QVLOX_DRIVE_D, QVLOX_PEERS, QVLOX_PEERS_DIR), or any file a data file's name, wherever it
// is: the converter is not told the drives of the program that runs it, and no PDF is named so.
std::optional<std::string> refusal_of_output(const std::string& out) {
  if (out != "-") {
    int ignored = 0;
    const std::filesystem::path end = qvlox::end_of_links(out, ignored);
    if (qvlox::is_data_file_name(end.filename().string())) {
      return end == std::filesystem::path(out)
                 ? "it is named as a log's data file"
                 : "it is a link to " + end.string() + ", named as a log's data file";
    }
  }
  qvlox::Options options;
  qvlox::GivenOptions given(options);
  if (!qvlox::read_environment(given, [](const char* name) { return std::getenv(name); }).empty()) {
    return std::nullopt;  // no data home: no drive folder to keep
  }
  return qvlox::OutputGuard(options).refusal(out);
}

// The printout IN as the PDF OUT, drawn as it is read; `name` is the program's.
int write_printout(const std::string& name, const std::string& in, const std::string& out,
                   qvlox::Paper paper) {
  qvlox::PrintoutPdf pdf(out, paper);
  std::string why;
  if (!read_file(
          in, [&pdf](std::string_view bytes) { pdf.read(bytes); }, why)) {
    std::cerr << name << ": cannot read " << in << ": " << why << "\n";
    return 1;
  }
  if (pdf.finish() == 0) {
    std::cerr << name << ": " << in << " prints no page; nothing written\n";
    return 1;
  }
  return 0;
}

// The summary drawing IN as the PDF OUT. A drawing is small: one larger than any summary is
// not one.
int write_summary(const std::string& name, const std::string& in, const std::string& out,
                  qvlox::Paper paper) {
  constexpr std::size_t kLargestDrawing = std::size_t{16} << 20;
  std::string text;
  std::string why;
  const bool read = read_file(
      in,
      [&](std::string_view bytes) {
        if (text.size() <= kLargestDrawing)
          text.append(bytes.substr(0, kLargestDrawing + 1 - text.size()));
      },
      why);
  if (!read) {
    std::cerr << name << ": cannot read " << in << ": " << why << "\n";
    return 1;
  }
  std::optional<qvlox::SummaryDrawing> drawing;
  if (text.size() > kLargestDrawing) {
    why = "it is larger than any summary";
  } else {
    drawing = qvlox::read_drawing(text, why);
  }
  if (!drawing) {
    std::cerr << name << ": " << in << " is not a contest summary: " << why
              << "; nothing written\n";
    return 1;
  }
  qvlox::write_summary_pdf(*drawing, out, paper);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program names itself as it was started, as the others do: qvlox-prn2pdf.
  std::string name = argc > 0 && argv[0] != nullptr
                         ? std::filesystem::path(argv[0]).filename().string()
                         : std::string();
  name = name.empty() ? "qvlox-prn2pdf" : qvlox::escape_control_bytes(name);
  qvlox::Paper paper = qvlox::Paper::letter;
  bool summary = false;
  std::vector<std::string> files;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      std::cout << usage(name);
      return 0;
    }
    if (arg == "--version") {
      std::cout << qvlox::version_text(name);
      return 0;
    }
    if (arg == "--summary") {
      summary = true;
    } else if (arg == "--paper" || arg.rfind("--paper=", 0) == 0) {
      std::string value;
      if (arg == "--paper") {
        if (i + 1 >= args.size()) return usage_error(name, "option --paper needs a value");
        value = args[++i];
      } else {
        value = arg.substr(8);
      }
      const std::optional<qvlox::Paper> named = qvlox::paper_named(value);
      if (!named)
        return usage_error(name, "bad value \"" + value + "\" for --paper: give letter or a4");
      paper = *named;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error(name, "unknown option \"" + arg + "\"");
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return usage_error(name, "give the printout IN and the PDF OUT");

  if (is_same_file(files[0], files[1])) {
    std::cerr << name << ": " << files[1] << " is the printout " << files[0]
              << " itself; nothing written\n";
    return 1;
  }
  if (const std::optional<std::string> reason = refusal_of_output(files[1])) {
    std::cerr << name << ": " << qvlox::output_refused(files[1], *reason) << "\n";
    return 2;
  }
  try {
    return summary ? write_summary(name, files[0], files[1], paper)
                   : write_printout(name, files[0], files[1], paper);
  } catch (const qvlox::PdfError& error) {
    std::cerr << name << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
