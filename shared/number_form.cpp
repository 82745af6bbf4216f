/*
 * Writes single-precision numbers as text and reads them back. On the way out, a value is reduced
 * to at most seven significant digits and a decimal exponent, from which fixed or exponent
 * notation is chosen; the display, text and field forms differ just in the blanks around that
 * result. On the way in, one scanner measures how much of the text is a number, and both readers
 * convert that stretch with the same function.
 */
#include "shared/number_form.hpp"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qvlox {
namespace {

// The significant digits (at most 7, trailing zeros dropped) and the decimal exponent of
// the first digit, for a value that is not zero.
void significant_digits(float value, std::string& digits, int& exponent) {
  char buffer[32];
  // Rounding to seven digits happens here, so a carry is already reflected in the exponent. For
  // 0.1 the buffer is "1.000000e-01", which leaves digits "1" and exponent -1.
  std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(static_cast<double>(value)));
  // buffer is "d.dddddde+xx"
  digits.assign(1, buffer[0]);
  digits.append(buffer + 2, 6);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exponent = std::atoi(std::strchr(buffer, 'e') + 1);
}

std::string exponent_notation(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text.append(".").append(digits, 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + tail;
}

std::string fixed_notation(std::string digits, int exponent) {
  const int count = static_cast<int>(digits.size());
  // The exponent says where the point falls: "4" with 3 becomes "4000", "125" with 1 becomes
  // "12.5", and "5" with -2 becomes ".05", with no zero before the point.
  if (exponent >= count - 1) return digits.append(exponent - (count - 1), '0');
  if (exponent >= 0) return digits.insert(exponent + 1, 1, '.');
  return std::string(".").append(-exponent - 1, '0').append(digits);
}

// The digits of the magnitude, as the display form writes them.
std::string magnitude_text(float value) {
  // Infinity and NaN must be answered before the digits are taken, since their printed form has no
  // 'e' for significant_digits to find.
  if (value == 0 || !std::isfinite(value)) return std::isfinite(value) ? "0" : "1.701412E+38";
  std::string digits;
  int exponent = 0;
  significant_digits(value, digits, exponent);
  const int count = static_cast<int>(digits.size());
  const bool too_large = exponent >= 7;
  // Counts the places needed after the point, leading zeros included. One digit with exponent -7
  // needs 6 + 1 = 7 and stays fixed as ".0000001"; seven digits with exponent -2 need 1 + 7 = 8
  // and go to exponent notation.
  const bool too_small = exponent < 0 && (-exponent - 1) + count > 7;
  if (too_large || too_small) return exponent_notation(digits, exponent);
  return fixed_notation(std::move(digits), exponent);
}

// Length of the decimal number at the start of `text` (sign, digits, point, exponent), 0 if
// there is none.
std::size_t number_prefix_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i, ++mantissa_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent_start = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // An exponent letter counts only when digits follow it, so "12E" has length 2 while "12E+3"
    // has length 5.
    if (j > exponent_start) i = j;
  }
  return i;
}

// Expects text already measured by number_prefix_length, so strtod does not meet forms such as
// "inf" or hexadecimal. D is changed to E because strtod does not know it as an exponent letter.
// The range is checked as a double, before narrowing: "1E39" becomes FLT_MAX.
float to_float(std::string_view number_text) {
  std::string text(number_text);
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  const double value = std::strtod(text.c_str(), nullptr);
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string display_form(float value) {
  return text_form(value) + " ";
}

std::string text_form(float value) {
  // Negative zero has its sign bit set but gets a blank, so it reads " 0".
  const char sign = std::signbit(value) && value != 0 ? '-' : ' ';
  return std::string(1, sign).append(magnitude_text(value));
}

std::string field_form(float value) {
  return text_form(value).substr(value < 0 ? 0 : 1);
}

float text_to_number(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  const std::string_view rest = text.substr(start);
  const std::size_t length = number_prefix_length(rest);
  return length == 0 ? 0.0f : to_float(rest.substr(0, length));
}

std::optional<float> parse_number_item(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && is_blank(text[start])) ++start;
  while (end > start && is_blank(text[end - 1])) --end;
  const std::string_view number = text.substr(start, end - start);
  if (number.empty()) return 0.0f;
  // Anything left over refuses the whole item: "12 abc" is none here, while text_to_number reads
  // it as 12.
  if (number_prefix_length(number) != number.size()) return std::nullopt;
  return to_float(number);
}

}  // namespace qvlox
