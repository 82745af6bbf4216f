#include "board/board_page.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "board/web_text.hpp"

namespace qvlox::board {
namespace {

using reporter::ClubSummary;
using std::chrono::sys_seconds;

std::string field(std::string_view cp437) {
  return html_escaped(utf8_of_field(cp437));
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "2024-06-15 18:04Z", or "18:04Z" with `time_only`.
std::string utc_text(sys_seconds instant, bool time_only = false) {
  using namespace std::chrono;
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char text[64];
  if (time_only) {
    std::snprintf(text, sizeof text, "%02d:%02dZ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()));
  } else {
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
  }
  return text;
}

std::string iso_text(sys_seconds instant) {
  std::string text = utc_text(instant);
  text[10] = 'T';
  return text;
}

std::string contact_time(const reporter::ExportContact& contact) {
  return utc_text(reporter::utc_instant(contact.utc));
}

constexpr std::string_view kStyle =
    "body{margin:0;font:16px/1.3 sans-serif;background:#111;color:#eee}"
    "main{display:grid;grid-template-columns:repeat(auto-fit,minmax(420px,1fr));gap:12px;"
    "padding:12px}section{background:#1d1d1d;border-radius:6px;padding:8px 12px}"
    "h1,h2{margin:4px 0 8px}h2{font-size:18px;color:#9cf}table{border-collapse:collapse}"
    "td,th{padding:2px 8px;text-align:right}td.t,th.t{text-align:left}"
    ".score{font-size:48px;font-weight:bold;color:#fc6}.off{color:#888}"
    ".sections{display:grid;grid-template-columns:repeat(auto-fill,minmax(44px,1fr));gap:2px}"
    ".sections span{padding:2px;text-align:center;background:#333;font-size:13px}"
    ".sections span.w{background:#295;color:#fff}svg{width:100%;height:auto}"
    ".problem{color:#f66}";

void score_section(std::string& out, const ClubView& view) {
  out += "<section id=\"score\">";
  if (!view.summary) {
    out += "<h1>No log yet</h1><p class=\"problem\" id=\"problem\">" +
           html_escaped(utf8_of_name(view.problem)) + "</p></section>";
    return;
  }
  const ClubSummary& s = *view.summary;
  out += "<h1>" + field(s.contest_name) + " &middot; " + field(s.operator_call) + "</h1>";
  out += "<div>Claimed score</div><div class=\"score\" id=\"claimed-score\">" +
         (s.claimed_score ? std::to_string(*s.claimed_score) : std::string("&ndash;")) + "</div>";
  out += "<p><span id=\"contacts\">" + std::to_string(s.contacts) + "</span>" +
         (s.contacts == 1 ? " contact" : " contacts") + " &middot; <span id=\"rate\">" +
         std::to_string(s.last_hour_rate) + "</span> in the last 60 minutes &middot; multiplier " +
         number(s.multiplier) + " &middot; bonus " + number(s.bonus_points) + "</p>";
  if (!s.score_refused.empty()) {
    out += "<p class=\"problem\" id=\"score-refused\">No score to claim: " +
           html_escaped(utf8_of_name(s.score_refused)) + "</p>";
  }
  for (const auto* lines : {&s.left_out, &s.score_notes}) {
    for (const std::string& line : *lines) {
      out += "<p class=\"problem\">" + html_escaped(utf8_of_name(line)) + "</p>";
    }
  }
  out += "<p class=\"off\">Read " + utc_text(view.made) + "</p></section>";
}

void grid_section(std::string& out, const ClubSummary& s) {
  out += "<section><h2>Band &times; mode</h2><table id=\"grid\"><tr><th class=\"t\">Band</th>";
  std::vector<bool> mode_used(s.modes.size(), false);
  std::vector<int> mode_total(s.modes.size(), 0);
  for (std::size_t b = 0; b < s.bands.size(); ++b) {
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
      if (s.counts[b][m] > 0) mode_used[m] = true;
      mode_total[m] += s.counts[b][m];
    }
  }
  for (std::size_t m = 0; m < s.modes.size(); ++m) {
    if (mode_used[m]) out += "<th>" + field(s.modes[m]) + "</th>";
  }
  out += "<th>Total</th></tr>";
  for (std::size_t b = 0; b < s.bands.size(); ++b) {
    int total = 0;
    for (const int count : s.counts[b]) total += count;
    if (total == 0) continue;
    out += "<tr><td class=\"t\">" + field(s.bands[b]) + "</td>";
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
      if (mode_used[m]) out += "<td>" + std::to_string(s.counts[b][m]) + "</td>";
    }
    out += "<td>" + std::to_string(total) + "</td></tr>";
  }
  out += "<tr><th class=\"t\">Total</th>";
  for (std::size_t m = 0; m < s.modes.size(); ++m) {
    if (mode_used[m]) out += "<th>" + std::to_string(mode_total[m]) + "</th>";
  }
  out += "<th>" + std::to_string(s.contacts) + "</th></tr></table></section>";
}

void stations_section(std::string& out, const ClubView& view) {
  out +=
      "<section><h2>Stations</h2><table id=\"stations\"><tr><th class=\"t\">Station</th>"
      "<th class=\"t\">Call</th><th class=\"t\">Band</th><th class=\"t\">Mode</th>"
      "<th>Contacts</th><th>Last heard</th><th class=\"t\"></th></tr>";
  for (const StationView& station : view.stations) {
    out += station.offline ? "<tr class=\"off\">" : "<tr>";
    out += "<td class=\"t\">" + html_escaped(station.name) + "</td><td class=\"t\">" +
           field(station.call) + "</td><td class=\"t\">" + field(station.band) +
           "</td><td class=\"t\">" + field(station.mode) + "</td><td>" +
           std::to_string(station.contacts) + "</td><td>" +
           (station.last_heard ? utc_text(*station.last_heard) : std::string("&ndash;")) +
           "</td><td class=\"t\">" + (station.offline ? "offline" : "on the air") + "</td></tr>";
  }
  out += "</table></section>";
}

void sections_section(std::string& out, const ClubSummary& s) {
  const std::vector<std::string_view> sections = reporter::section_list();
  out += "<section><h2>Sections: " + std::to_string(s.sections_worked.size()) + " of " +
         std::to_string(sections.size()) + " worked</h2><div class=\"sections\" id=\"sections\">";
  for (const std::string_view section : sections) {
    const bool worked = std::find(s.sections_worked.begin(), s.sections_worked.end(), section) !=
                        s.sections_worked.end();
    out += worked ? "<span class=\"w\" title=\"worked\">" : "<span title=\"not worked\">";
    out += std::string(section) + "</span>";
  }
  out += "</div>";
  if (!s.other_sections.empty()) {
    out += "<p>Also received:";
    for (const std::string& other : s.other_sections) out += " " + field(other);
    out += "</p>";
  }
  out += "</section>";
}

void last_section(std::string& out, const ClubSummary& s) {
  out +=
      "<section><h2>Last contacts</h2><table id=\"last\"><tr><th class=\"t\">Time</th>"
      "<th class=\"t\">Station</th><th class=\"t\">Call</th><th class=\"t\">Band</th>"
      "<th class=\"t\">Mode</th><th class=\"t\">Exchange</th></tr>";
  for (const reporter::ExportContact& contact : s.last_contacts) {
    out += "<tr><td class=\"t\">" + contact_time(contact) + "</td><td class=\"t\">" +
           html_escaped(utf8_of_name(contact.station)) + "</td><td class=\"t\">" +
           field(contact.call_sign) + "</td><td class=\"t\">" + field(contact.band) +
           "</td><td class=\"t\">" + field(contact.mode) + "</td><td class=\"t\">" +
           field(contact.exchange_2) + " " + field(contact.exchange_3) + "</td></tr>";
  }
  out += "</table></section>";
}

std::string json_number(double value) {
  return number(value);
}

std::string json_text(std::string_view utf8) {
  return json_string(utf8);
}

}  // namespace

std::string hours_chart_svg(const ClubSummary& s) {
  constexpr int kWidth = 720;
  constexpr int kHeight = 220;
  constexpr int kLeft = 40;
  constexpr int kBottom = 30;
  const int most =
      std::max_element(s.hours.begin(), s.hours.end(),
                       [](const auto& a, const auto& b) { return a.contacts < b.contacts; }) ==
              s.hours.end()
          ? 0
          : std::max_element(s.hours.begin(), s.hours.end(), [](const auto& a, const auto& b) {
              return a.contacts < b.contacts;
            })->contacts;
  const int top = std::max(most, 1);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"hours\" viewBox=\"0 0 " +
                    std::to_string(kWidth) + " " + std::to_string(kHeight) +
                    "\" role=\"img\" aria-label=\"Contacts per hour\">";
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kHeight - kBottom) +
         "\" x2=\"" + std::to_string(kWidth) + "\" y2=\"" + std::to_string(kHeight - kBottom) +
         "\" stroke=\"#888\"/>";
  svg += "<text x=\"" + std::to_string(kLeft - 6) +
         "\" y=\"14\" fill=\"#aaa\" font-size=\"12\" "
         "text-anchor=\"end\">" +
         std::to_string(top) + "</text>";
  const double plot = kHeight - kBottom - 10;
  const std::size_t bars = std::max<std::size_t>(s.hours.size(), 1);
  const double step = static_cast<double>(kWidth - kLeft) / static_cast<double>(bars);
  const std::size_t label_every = std::max<std::size_t>(1, bars / 12);
  for (std::size_t i = 0; i < s.hours.size(); ++i) {
    const double height = plot * s.hours[i].contacts / top;
    const double x = kLeft + static_cast<double>(i) * step;
    svg += "<rect x=\"" + number(x + 1) + "\" y=\"" + number(kHeight - kBottom - height) +
           "\" width=\"" + number(std::max(step - 2, 1.0)) + "\" height=\"" + number(height) +
           "\" fill=\"#4a9\"><title>" + utc_text(s.hours[i].start) + ": " +
           std::to_string(s.hours[i].contacts) + "</title></rect>";
    if (i % label_every == 0) {
      svg += "<text x=\"" + number(x + step / 2) + "\" y=\"" + std::to_string(kHeight - 10) +
             "\" fill=\"#aaa\" font-size=\"12\" text-anchor=\"middle\">" +
             utc_text(s.hours[i].start, true).substr(0, 2) + "</text>";
    }
  }
  return svg + "</svg>";
}

std::string board_html(const ClubView& view) {
  std::string out;
  score_section(out, view);
  if (view.summary) {
    const ClubSummary& s = *view.summary;
    grid_section(out, s);
    stations_section(out, view);
    out += "<section><h2>Contacts per hour (UTC)</h2>" + hours_chart_svg(s) + "</section>";
    sections_section(out, s);
    last_section(out, s);
  } else {
    stations_section(out, view);
  }
  return out;
}

std::string page_html(std::string_view board) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>Club scoreboard</title>"
         "<noscript><meta http-equiv=\"refresh\" content=\"30\"></noscript><style>" +
         std::string(kStyle) + "</style></head><body><main id=\"board\">" + std::string(board) +
         "</main><script src=\"/board.js\"></script></body></html>\n";
}

const char* const kBoardScript =
    "'use strict';\n"
    "(function () {\n"
    "  var events = new EventSource('/events');\n"
    "  events.addEventListener('board', function (event) {\n"
    "    document.getElementById('board').innerHTML = event.data;\n"
    "  });\n"
    "})();\n";

std::string summary_json(const ClubView& view) {
  std::string out = "{";
  out += "\"made\":" + json_text(iso_text(view.made));
  out += ",\"problem\":" +
         (view.summary ? std::string("null") : json_text(utf8_of_name(view.problem)));
  out += ",\"stations\":[";
  for (std::size_t i = 0; i < view.stations.size(); ++i) {
    const StationView& station = view.stations[i];
    if (i > 0) out += ',';
    out += "{\"name\":" + json_text(station.name) +
           ",\"call\":" + json_text(utf8_of_field(station.call)) +
           ",\"band\":" + json_text(utf8_of_field(station.band)) +
           ",\"mode\":" + json_text(utf8_of_field(station.mode)) +
           ",\"contacts\":" + std::to_string(station.contacts) + ",\"last_heard\":" +
           (station.last_heard ? json_text(iso_text(*station.last_heard)) : std::string("null")) +
           ",\"offline\":" + (station.offline ? "true" : "false") + "}";
  }
  out += "]";
  if (view.summary) {
    const ClubSummary& s = *view.summary;
    out += ",\"set_aside\":[";
    for (std::size_t i = 0; i < s.set_aside.size(); ++i) {
      const reporter::SetAsideLog& log = s.set_aside[i];
      if (i > 0) out += ',';
      out += "{\"station\":" + json_text(utf8_of_name(log.station)) +
             ",\"folder\":" + json_text(utf8_of_name(log.folder)) +
             ",\"contacts\":" + std::to_string(log.contacts) +
             ",\"taken_in\":" + (log.taken_in ? "true" : "false") + "}";
    }
    out += "]";
    out += ",\"contest\":" + json_text(utf8_of_field(s.contest_name));
    out += ",\"call\":" + json_text(utf8_of_field(s.operator_call));
    out += ",\"field_day\":" + std::string(s.field_day ? "true" : "false");
    out += ",\"claimed_score\":" +
           (s.claimed_score ? std::to_string(*s.claimed_score) : std::string("null"));
    out +=
        ",\"score_refused\":" +
        (s.score_refused.empty() ? std::string("null") : json_text(utf8_of_name(s.score_refused)));
    out += ",\"contacts\":" + std::to_string(s.contacts);
    out += ",\"counted\":" + std::to_string(s.counted);
    out += ",\"contact_points\":" + json_number(s.contact_points);
    out += ",\"multiplier\":" + json_number(s.multiplier);
    out += ",\"bonus_points\":" + json_number(s.bonus_points);
    out += ",\"last_hour_rate\":" + std::to_string(s.last_hour_rate);
    out += ",\"grid\":[";
    bool first = true;
    for (std::size_t b = 0; b < s.bands.size(); ++b) {
      for (std::size_t m = 0; m < s.modes.size(); ++m) {
        if (s.counts[b][m] == 0) continue;
        if (!first) out += ',';
        first = false;
        out += "{\"band\":" + json_text(utf8_of_field(s.bands[b])) +
               ",\"mode\":" + json_text(utf8_of_field(s.modes[m])) +
               ",\"contacts\":" + std::to_string(s.counts[b][m]) +
               ",\"points\":" + json_number(s.points[b][m]) + "}";
      }
    }
    out += "],\"hours\":[";
    for (std::size_t i = 0; i < s.hours.size(); ++i) {
      if (i > 0) out += ',';
      out += "{\"start\":" + json_text(iso_text(s.hours[i].start)) +
             ",\"contacts\":" + std::to_string(s.hours[i].contacts) + "}";
    }
    out += "],\"sections_worked\":[";
    for (std::size_t i = 0; i < s.sections_worked.size(); ++i) {
      if (i > 0) out += ',';
      out += json_text(s.sections_worked[i]);
    }
    out += "],\"last_contacts\":[";
    for (std::size_t i = 0; i < s.last_contacts.size(); ++i) {
      const reporter::ExportContact& c = s.last_contacts[i];
      if (i > 0) out += ',';
      out += "{\"time\":" + json_text(iso_text(reporter::utc_instant(c.utc))) +
             ",\"station\":" + json_text(utf8_of_name(c.station)) +
             ",\"call\":" + json_text(utf8_of_field(c.call_sign)) +
             ",\"band\":" + json_text(utf8_of_field(c.band)) +
             ",\"mode\":" + json_text(utf8_of_field(c.mode)) + ",\"exchange\":[" +
             json_text(utf8_of_field(c.exchange_2)) + "," + json_text(utf8_of_field(c.exchange_3)) +
             "]}";
    }
    out += "]";
  }
  return out + "}\n";
}

}  // namespace qvlox::board
